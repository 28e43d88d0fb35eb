#pragma once
// Decoding a whole stream the library's own way, through the session's "internal" input: the
// decoding floor of the benchmarks, and their source of pictures.
#include <memory>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "platform/ui/Device.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/VideoInput.h"
#include "tests/session/fixture/VideoFixture.h"

namespace benchfigures {

// The stream in blocks of at most 64 KiB, then its end.
class BlockStream : public tandor::BlockQueueReader {
 public:
  explicit BlockStream(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      enqueue(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 65535)));
    }
    enqueue({});
  }
};

// An H.264 byte stream of a moving diagonal pattern, so that every picture differs from the one
// before in every pixel.
inline std::vector<std::uint8_t> movingPatternStream(int width, int height, int frameRate, int frames) {
  return videofixture::encode(width, height, frameRate, frames, videofixture::Container::H264, [=](AVFrame& frame, int index) {
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane == 0 ? 0 : 1;
      for (int y = 0; y < height >> shift; ++y) {
        std::uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
        for (int x = 0; x < width >> shift; ++x) row[x] = static_cast<std::uint8_t>(x + y * (plane + 1) + 6 * index);
      }
    }
  });
}

// Runs `onFrame` for every picture of `bytes` read through the "internal" input.
template <class OnFrame>
int decodeStream(const std::vector<std::uint8_t>& bytes, OnFrame onFrame) {
  auto source = std::make_shared<BlockStream>(bytes);
  tandor::InternalStreamRegistration registration(source);
  auto video = tandor::VideoInput::open(registration.url(), {.maxAnalyzeDuration = 1'000'000,
                                                     .threadCount = platform::Device::processorCount()});
  if (!video) return 0;
  int frames = 0;
  auto receive = [&] {
    while (avcodec_receive_frame(video->codec(), video->frame()) == 0) {
      onFrame(*video->frame());
      av_frame_unref(video->frame());
      ++frames;
    }
  };
  for (tandor::PacketData packet; video->readPacket(packet); av_packet_unref(packet.packet())) {
    if (video->isVideo(packet) && avcodec_send_packet(video->codec(), packet.packet()) >= 0) receive();
  }
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return frames;
}

}  // namespace benchfigures
