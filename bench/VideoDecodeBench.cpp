// The session's video path for a 1280x720 H.264 stream at 30 frames a second drawn into a
// full-screen session view (a 2560x1440 render buffer: the view supersamples; the screen gets its
// own 1280x720 copy), beside its two floors measured in the same
// run: the library's own decoding of the same stream through the same input, and a minimal GL
// pass (the three planes uploaded and sampled, no arithmetic) at the same render size. The
// drawing benchmarks also run a minimal pass before each of their own passes and compare with
// the median of those, so that a load that comes and goes weighs on both alike. Decoding counts
// from the first picture out of the decoder: opening and analysing the stream (tens of
// milliseconds, once per session) is left out, as the GL floor has nothing like it.
//
// - BM_DecodeUploadDraw: decoding on a worker thread into pooled pictures, drawing on the view's
//   render thread, as the session does; "vs_floor" compares it with the slower floor.
// - BM_OnePictureDrawn: one picture handed to the view and drawn; "vs_minimal_gl", and how long
//   the handing thread (the main run loop in a session) was held.
// - BM_ScreenShowsPictures: the view on a 1280x720 screen that the main run loop redraws 60 times
//   a second while pictures come at 30 a second, as the desktop window does: the main thread's
//   time per screen update beside putting an image of the same size that is already at hand
//   on the same screen ("vs_composite": the screen's own cost), and how many pictures reached it;
//   the whole process's processor time per picture beside the library's decoding of one and
//   beside a minimal GL pass at the screen's size ("cpu_vs_minimal_gl": what the path costs
//   beyond the least GL work that shows the picture).
// Each figure is the median of its passes.
//
// Where the graphics context renders in software (llvmpipe), the view converts pictures on the
// processor at the screen's size instead of drawing them: the session's figures then fall below
// the minimal GL pass ("vs_minimal_gl" above 1, "cpu_vs_minimal_gl" below 1), which stays the
// floor of what drawing would cost.
#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "bench/BenchFigures.h"
#include "bench/MinimalGLPass.h"
#include "bench/StreamDecoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/ThreadSafeQueue.h"
#include "session/decoding/YUVRGBGLView.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrameRate = 30;
constexpr int kFrames = 60;
// The session view: the screen's size in points, twice that in pixels.
const platform::Rect kScreen{0, 0, kWidth, kHeight};
constexpr int kRenderWidth = 2 * kWidth;
constexpr int kRenderHeight = 2 * kHeight;

const std::vector<std::uint8_t>& stream() {
  static const std::vector<std::uint8_t> bytes =
      benchfigures::movingPatternStream(kWidth, kHeight, kFrameRate, kFrames);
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
    // From the first picture out to the last: opening and analysing the stream aside.
    Clock::time_point first, last;
    const int frames = decodeStream([&](const AVFrame& frame) {
      benchmark::DoNotOptimize(frame.data[0]);
      last = Clock::now();
      if (first == Clock::time_point{}) first = last;
    });
    perFrame.push_back(std::chrono::duration<double>(last - first).count() / std::max(frames - 1, 1));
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
    // From the first picture handed over to the last drawn: opening and analysing the stream
    // aside, as in the floors.
    int frames = 0;
    Clock::time_point start;
    while (auto picture = displayQueue.dequeue()) {
      if (frames == 0) start = Clock::now();
      PictureData* shown = picture->get();
      view->renderPicture(std::shared_ptr<const PictureData>(
                              shown, [freeQueue, owned = std::move(*picture)](
                                         const PictureData*) mutable { freeQueue->enqueue(std::move(owned)); }),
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

// A GL view whose picture is always at hand: what the screen costs without any GL work.
class ImageAtHand : public platform::GLView {
 public:
  ImageAtHand(platform::Rect frame, std::shared_ptr<const platform::ScreenImage> image)
      : GLView(frame), image_(std::move(image)) {}
  std::shared_ptr<const platform::ScreenImage> shownPicture() const override { return image_; }

 private:
  std::shared_ptr<const platform::ScreenImage> image_;
};

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Redraws `window` 60 times a second for as long as pictures are handed to `handOver` at 30 a
// second (handOver answers false when there are none left); answers each update's seconds.
std::vector<double> updateScreen(platform::Window& window, const std::function<bool()>& handOver) {
  using namespace std::chrono_literals;
  platform::ScreenRenderer screen(kScreen.size, 1);
  std::vector<double> updates;
  auto nextPicture = Clock::now();
  bool more = true;
  while (more) {
    if (Clock::now() >= nextPicture) {
      more = handOver();
      nextPicture += std::chrono::microseconds(1'000'000 / kFrameRate);
    }
    const auto start = Clock::now();
    screen.update(&window);
    updates.push_back(secondsSince(start));
    platform::RunLoop::main().runUntil([&] { return false; }, std::chrono::microseconds(16'667));
  }
  return updates;
}

void BM_ScreenShowsPictures(benchmark::State& state) {
  const auto& pictures = decodedPictures();
  platform::Window window(kScreen);
  window.makeKeyAndVisible();
  auto view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  benchfigures::MinimalGLPass screenPass(kWidth, kHeight);
  if (view->fail() || !screenPass.ready() || pictures.empty()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  std::vector<double> withPictures, atHand, cpuPerPicture, minimalCpuPerPicture;
  long shown = 0, handed = 0;
  for (auto _ : state) {
    const double cpuBeforeMinimal = processCpuSeconds();
    minimalPassSeconds(screenPass);
    minimalCpuPerPicture.push_back((processCpuSeconds() - cpuBeforeMinimal) / pictures.size());
    // The floor: the image the view gives the screen, never changing, redrawn as often.
    view->renderPicture(pictures.front(), kWidth, kHeight);
    view->updateShownPicture();
    auto still = std::make_shared<ImageAtHand>(kScreen, view->shownPicture());
    window.addSubview(still);
    std::size_t stillFrames = 0;
    for (double seconds : updateScreen(window, [&] {
           still->setNeedsDisplay();
           return ++stillFrames < pictures.size();
         })) {
      atHand.push_back(seconds);
    }
    still->removeFromSuperview();

    window.addSubview(view);
    std::size_t next = 0;
    const platform::ScreenImage* lastShown = nullptr;
    const double cpuBefore = processCpuSeconds();
    for (double seconds : updateScreen(window, [&] {
           // Sampled once per picture: a new picture on screen since the last one was handed over.
           if (auto picture = view->shownPicture(); picture && picture.get() != lastShown) {
             lastShown = picture.get();
             ++shown;
           }
           view->renderPicture(pictures[next], kWidth, kHeight);
           ++handed;
           return ++next < pictures.size();
         })) {
      withPictures.push_back(seconds);
    }
    view->waitUntilDrawn();
    cpuPerPicture.push_back((processCpuSeconds() - cpuBefore) / pictures.size());
    view->removeFromSuperview();
  }
  state.counters["pictures_reaching_the_screen"] = static_cast<double>(shown) / std::max(handed, 1L);
  state.counters["update_median_ms"] = median(withPictures) * 1000;
  state.counters["update_longest_ms"] = *std::max_element(withPictures.begin(), withPictures.end()) * 1000;
  state.counters["composite_median_ms"] = median(atHand) * 1000;
  state.counters["composite_longest_ms"] = *std::max_element(atHand.begin(), atHand.end()) * 1000;
  state.counters["vs_composite"] = median(atHand) / median(withPictures);
  // The whole process's processor time per picture (every thread: the render thread, the
  // graphics driver's, the main thread's screen updates) against the library's decoding of one.
  state.counters["cpu_per_picture_ms"] = median(cpuPerPicture) * 1000;
  state.counters["minimal_gl_cpu_ms"] = median(minimalCpuPerPicture) * 1000;
  state.counters["cpu_vs_minimal_gl"] = median(cpuPerPicture) / median(minimalCpuPerPicture);
  if (auto library = benchfigures::floors().find("library"); library != benchfigures::floors().end()) {
    state.counters["cpu_vs_library"] = median(cpuPerPicture) / library->second;
  }
}
BENCHMARK(BM_ScreenShowsPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
