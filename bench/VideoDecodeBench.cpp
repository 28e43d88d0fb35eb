// Frames per second of the session's video path (the "internal" input, decoding, the copy into
// a picture buffer, YUV upload and draw in the video view) for a 1024x768 H.264 stream, beside
// the library's own decoding of the same stream through the same input. The figure is the ratio, reported by the
// second benchmark as "vs_library".
#include <benchmark/benchmark.h>

#include <chrono>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "platform/ui/Device.h"
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/VideoInput.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/session/fixture/VideoFixture.h"

namespace {

using namespace tandor;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 50;

// A moving diagonal pattern, so that every picture differs from the one before.
const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes =
      videofixture::encode(kWidth, kHeight, 25, kFrames, videofixture::Container::H264, [](AVFrame& frame, int index) {
        for (int plane = 0; plane < 3; ++plane) {
          const int shift = plane == 0 ? 0 : 1;
          for (int y = 0; y < kHeight >> shift; ++y) {
            std::uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
            for (int x = 0; x < kWidth >> shift; ++x) row[x] = static_cast<std::uint8_t>(x + y * (plane + 1) + 6 * index);
          }
        }
      });
  return bytes;
}

class BlockStream : public BlockQueueReader {
 public:
  explicit BlockStream(const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
      enqueue(DataBlock(bytes.begin() + at, bytes.begin() + std::min(bytes.size(), at + 65535)));
    }
    enqueue({});
  }
};

// Runs `onFrame` for every picture of the stream read through the "internal" input.
template <class OnFrame>
int decodeStream(OnFrame onFrame) {
  auto source = std::make_shared<BlockStream>(stream());
  InternalStreamRegistration registration(source);
  auto video = VideoInput::open(registration.url(), {.maxAnalyzeDuration = 1'000'000,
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
  for (PacketData packet; video->readPacket(packet); av_packet_unref(packet.packet())) {
    if (video->isVideo(packet) && avcodec_send_packet(video->codec(), packet.packet()) >= 0) receive();
  }
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return frames;
}

// Frames per second of the library's own decoding, measured by the first benchmark.
double libraryFramesPerSecond = 0;

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LibraryDecode(benchmark::State& state) {
  stream();
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) frames += decodeStream([](const AVFrame& frame) { benchmark::DoNotOptimize(frame.data[0]); });
  libraryFramesPerSecond = frames / secondsSince(start);
  state.SetItemsProcessed(frames);
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibraryDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeUploadDraw(benchmark::State& state) {
  YUVRGBGLView view({0, 0, kWidth, kHeight}, 1, false);
  if (view.fail()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  PictureCopier copier;
  std::shared_ptr<PictureData> picture;
  int frames = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    frames += decodeStream([&](const AVFrame& frame) {
      const auto format = PictureCopier::displayFormatFor(static_cast<AVPixelFormat>(frame.format));
      if (!picture || !picture->matches(frame.width, frame.height, format)) {
        picture = std::make_shared<PictureData>(frame.width, frame.height, format);
      }
      copier.copy(frame, *picture);
      view.renderPicture(*picture, picture->width(), picture->height());
    });
  }
  const double framesPerSecond = frames / secondsSince(start);
  state.SetItemsProcessed(frames);
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  if (libraryFramesPerSecond > 0) state.counters["vs_library"] = framesPerSecond / libraryFramesPerSecond;
}
BENCHMARK(BM_DecodeUploadDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
