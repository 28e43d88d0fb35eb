// The video path: bytes cut into network blocks (the input chooses the cuts) go through the
// block reader and the "internal" input into the demuxer and decoder, and each decoded
// picture is copied for display.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/VideoInput.h"

using namespace tandor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  av_log_set_level(AV_LOG_QUIET);
  fuzzing::FuzzInput input(data, size);
  std::size_t block = (input.byte() + 1) * 64;
  auto reader = std::make_shared<BlockQueueReader>(BlockQueueReader::Reads::FillRequest);
  while (!input.empty()) {
    auto bytes = input.bytes(block);
    reader->enqueue(DataBlock(std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
  }
  reader->enqueue({});  // the end of the stream
  InternalStreamRegistration registration(reader);

  auto video = VideoInput::open(registration.url(), {.maxAnalyzeDuration = 200'000, .threadCount = 1});
  if (!video) return 0;
  PictureCopier copier;
  AVFrame* frame = video->frame();
  auto receive = [&] {
    while (avcodec_receive_frame(video->codec(), frame) == 0) {
      if (static_cast<long>(frame->width) * frame->height > 4096L * 4096L) {  // beyond any real screen
        av_frame_unref(frame);
        continue;
      }
      PictureData picture(frame->width, frame->height, PictureCopier::displayFormatFor(AVPixelFormat(frame->format)));
      copier.copy(*frame, picture);
      av_frame_unref(frame);
    }
  };
  for (int packets = 0; packets < 200; ++packets) {
    PacketData packet;
    if (!video->readPacket(packet)) break;
    if (!video->isVideo(packet)) continue;
    avcodec_send_packet(video->codec(), packet.packet());
    receive();
  }
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return 0;
}
