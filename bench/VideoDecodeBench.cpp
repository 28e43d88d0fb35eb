// The session's video path for a 1024x768 H.264 stream drawn into a full-screen session view
// (a 2048x1536 render buffer: the view supersamples), beside its two floors measured in the same
// run: the library's own decoding of the same stream through the same input, and a minimal GL
// pass (the three planes uploaded and sampled, no arithmetic) at the same render size. The
// drawing benchmarks also run a minimal pass before each of their own passes and compare with
// the median of those, so that a load that comes and goes weighs on both alike.
//
// - BM_DecodeUploadDraw: decoding on a worker thread into pooled pictures, drawing on the view's
//   render thread, as the session does; "vs_floor" compares it with the slower floor.
// - BM_OnePictureDrawn: one picture handed to the view and drawn; "vs_minimal_gl", and how long
//   the handing thread (the main run loop in a session) was held.
// Each figure is the median of its passes.
#include <benchmark/benchmark.h>

#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "bench/BenchFigures.h"
#include "bench/MinimalGLPass.h"
#include "bench/StreamDecoding.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/ThreadSafeQueue.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/session/fixture/VideoFixture.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFrames = 50;
// The session view: the screen's size in points, twice that in pixels.
const platform::Rect kScreen{0, 0, kWidth, kHeight};
constexpr int kRenderWidth = 2 * kWidth;
constexpr int kRenderHeight = 2 * kHeight;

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

template <class OnFrame>
int decodeStream(OnFrame onFrame) {
  return benchfigures::decodeStream(stream(), onFrame);
}

// Every picture of the stream, decoded once, for the benchmarks that draw only.
const std::vector<std::shared_ptr<PictureData>>& decodedPictures() {
  static const auto pictures = [] {
    std::vector<std::shared_ptr<PictureData>> all;
    PictureCopier copier;
    decodeStream([&](const AVFrame& frame) {
      auto picture = std::make_shared<PictureData>(
          frame.width, frame.height, PictureCopier::displayFormatFor(static_cast<AVPixelFormat>(frame.format)));
      copier.copy(frame, *picture);
      all.push_back(std::move(picture));
    });
    return all;
  }();
  return pictures;
}

// Seconds per picture of one minimal GL pass over every picture. The drawing benchmarks run one
// between their own passes, so that the floor and the figure see the same load.
double minimalPassSeconds(benchfigures::MinimalGLPass& pass) {
  const auto& pictures = decodedPictures();
  const auto start = Clock::now();
  for (const auto& picture : pictures) pass.draw(*picture);
  return secondsSince(start) / pictures.size();
}

// The median of floor over figure, pass by pass: each pass beside the floor measured just before.
double pairedRatio(const std::vector<double>& floor, const std::vector<double>& measured) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(floor.size(), measured.size()); ++i) ratios.push_back(floor[i] / measured[i]);
  return median(ratios);
}

// ---- floors ----

void BM_LibraryDecode(benchmark::State& state) {
  stream();
  std::vector<double> perFrame;
  for (auto _ : state) {
    const auto start = Clock::now();
    const int frames = decodeStream([](const AVFrame& frame) { benchmark::DoNotOptimize(frame.data[0]); });
    perFrame.push_back(secondsSince(start) / std::max(frames, 1));
  }
  const double seconds = median(perFrame);
  benchfigures::floors()["library"] = seconds;
  state.counters["fps"] = 1 / seconds;
}
BENCHMARK(BM_LibraryDecode)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_MinimalGLPass(benchmark::State& state) {
  const auto& pictures = decodedPictures();
  benchfigures::MinimalGLPass pass(kRenderWidth, kRenderHeight);
  if (!pass.ready() || pictures.empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perPicture;
  for (auto _ : state) perPicture.push_back(minimalPassSeconds(pass));
  const double seconds = median(perPicture);
  benchfigures::floors()["minimal_gl"] = seconds;
  state.counters["fps"] = 1 / seconds;
}
BENCHMARK(BM_MinimalGLPass)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- the session's path ----

void BM_DecodeUploadDraw(benchmark::State& state) {
  auto view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  benchfigures::MinimalGLPass pass(kRenderWidth, kRenderHeight);
  if (view->fail() || !pass.ready() || decodedPictures().empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perFrame, minimal;
  for (auto _ : state) {
    minimal.push_back(minimalPassSeconds(pass));
    // As the session decoder: a small pool of pictures, decoding on a worker thread, each picture
    // lent to the view and back in the pool once drawn.
    auto freeQueue = std::make_shared<ThreadSafeQueue<std::shared_ptr<PictureData>>>();
    ThreadSafeQueue<std::shared_ptr<PictureData>> displayQueue;
    for (int i = 0; i < 8; ++i) freeQueue->enqueue(std::make_shared<PictureData>(kWidth, kHeight, AV_PIX_FMT_YUV420P));
    const long presentedBefore = view->presentedCount();
    const auto start = Clock::now();
    std::thread decoder([&] {
      PictureCopier copier;
      decodeStream([&](const AVFrame& frame) {
        auto picture = freeQueue->dequeue();
        if (!picture) return;
        copier.copy(frame, **picture);
        displayQueue.enqueue(std::move(*picture));
      });
      displayQueue.close();
    });
    int frames = 0;
    while (auto picture = displayQueue.dequeue()) {
      PictureData* shown = picture->get();
      view->renderPicture(std::shared_ptr<const PictureData>(
                              shown, [freeQueue, owned = std::move(*picture)](const PictureData*) mutable {
                                freeQueue->enqueue(std::move(owned));
                              }),
                          kWidth, kHeight);
      ++frames;
    }
    decoder.join();
    view->waitUntilDrawn();
    if (view->presentedCount() - presentedBefore != frames) state.SkipWithError("pictures were not drawn");
    perFrame.push_back(secondsSince(start) / std::max(frames, 1));
  }
  const double seconds = median(perFrame);
  state.counters["fps"] = 1 / seconds;
  benchfigures::compareWithFloor(state, "library", seconds);
  state.counters["minimal_gl_ms"] = median(minimal) * 1000;
  state.counters["vs_minimal_gl"] = pairedRatio(minimal, perFrame);
  auto& floors = benchfigures::floors();
  if (floors.count("library") && floors["library"] > median(minimal)) {
    state.counters["vs_floor"] = floors["library"] / seconds;
  } else {
    state.counters["vs_floor"] = state.counters["vs_minimal_gl"];
  }
}
BENCHMARK(BM_DecodeUploadDraw)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_OnePictureDrawn(benchmark::State& state) {
  const auto& pictures = decodedPictures();
  auto view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  benchfigures::MinimalGLPass pass(kRenderWidth, kRenderHeight);
  if (view->fail() || !pass.ready() || pictures.empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> perPicture, minimal;
  std::vector<double> handOvers;
  for (auto _ : state) {
    minimal.push_back(minimalPassSeconds(pass));
    const auto start = Clock::now();
    for (const auto& picture : pictures) {
      const auto handOver = Clock::now();
      view->renderPicture(picture, kWidth, kHeight);
      handOvers.push_back(secondsSince(handOver));
    }
    view->waitUntilDrawn();
    perPicture.push_back(secondsSince(start) / pictures.size());
  }
  const double seconds = median(perPicture);
  state.counters["ms_per_picture"] = seconds * 1000;
  // The longest is at the mercy of the scheduler on a loaded machine; the median is the figure.
  state.counters["main_thread_median_ms"] = median(handOvers) * 1000;
  state.counters["main_thread_longest_ms"] = *std::max_element(handOvers.begin(), handOvers.end()) * 1000;
  state.counters["minimal_gl_ms"] = median(minimal) * 1000;
  state.counters["vs_minimal_gl"] = pairedRatio(minimal, perPicture);
}
BENCHMARK(BM_OnePictureDrawn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
