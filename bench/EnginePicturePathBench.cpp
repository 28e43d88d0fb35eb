// Both session engines' picture paths on the same stream, as a server sends it: a 1280x720 H.264
// byte stream of 30 pictures a second (argument 0: a moving pattern that changes every pixel;
// 1: the demonstration's page, a colour crossed by a moving bar, cheap to decode; 2: a screen
// recorded while a page of text is read and scrolled), handed over one access unit per picture period on the
// main run loop, shown on a 1280x720 screen that the main run loop redraws as the desktop window
// does (when something on it changed, at most 60 times a second):
// - "older": the older engine's decoder (MovieDecoder) into the session's picture view
//   (VNCContentView), its pictures made at the screen's size;
// - "newer": the newer engine's decoder (MovieDecoder3) into its video view (YUVRGBGLView).
// Each engine is measured once it has settled (its start-up, the stream's analysis and the
// catch-up after it, left out), for kMeasuredSeconds:
// - "<engine>_pictures_reaching_the_screen": the different pictures the screen drew over the
//   pictures the stream brought meanwhile (1.0: every one);
// - "<engine>_cpu_vs_library": the whole process's processor time per picture (decoding,
//   converting, handing over, the screen's updates) over the processor time of the library's
//   own decoding of one picture of the same stream, measured just before each engine's pass;
// - "<engine>_cpu_vs_paced_library": the same over the library's decoding of the same stream at
//   the stream's pace, one picture a frame period with a wait between, as any path that shows
//   the pictures as they come decodes them (the decoder's data and the caches it warmed do not
//   outlast the wait on cores that other work shares), measured just before each engine's pass
//   over as many pictures as a pass measures;
// - "<engine>_main_thread_cpu_per_picture_ms": the main thread's share of it (handing pictures to
//   the screen and the screen's updates, the same for both engines but for the hand-over).
// Figures are medians of the passes.
// A second measure gives the floor of each fixed cost of one picture on its own, in processor
// time per picture of the same stream: the library's decoding ("decode_ms"), converting a
// decoded picture into the screen's layout ("convert_ms"; "widened_convert_ms" and
// "narrowed_convert_ms" into a view of 1600x900 and one of 960x540), and the screen's redraw of a whole
// picture that changed ("redraw_ms"; a picture filling the screen is taken straight from it,
// not copied), the last two on one thread, one after the other, so that the picture is still in
// the processor's caches when the screen reads it; "cold_redraw_ms" is the same redraw of a
// picture gone from the caches, as one converted a frame earlier, or by another processor, often
// is; "alert_redraw_ms" is the redraw of a whole picture that changed under an alert (the
// screen dimmed and the alert over it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <thread>

#include "bench/BenchFigures.h"
#include "bench/StreamDecoding.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/media/ScreenPictureConverter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScreenChanges.h"
#include "platform/ui/ScreenImageView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/ScreenWindow.h"
#include "platform/ui/Window.h"
#include "session/decoding/AccessUnitGate.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/YUVRGBGLView.h"
#include "session/framebuffer/MovieDecoder.h"
#include "session/framebuffer/VNCContentView.h"
#include "session/playback/MovieDecoder3.h"
#include "tests/peers/DemoStream.h"

namespace {

using namespace tandor;
using benchfigures::Clock;
using benchfigures::median;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFrameRate = 30;
constexpr double kSettleSeconds = 1.5;
constexpr double kMeasuredSeconds = 4;
// Enough stream for the start-up (about 1 s analysed before the first picture, several seconds
// on two cores that other work shares), the settling and the measure: a pass ends with its
// measure, so the spare stream costs a pass nothing.
constexpr int kFrames = 15 * kFrameRate;
const platform::Rect kScreen{0, 0, kWidth, kHeight};
constexpr const char* kReminderText =
    "Press lightning bolt button on top right to enable Flash mode. Use the Gear icon for more options. This "
    "reminder will show 1 more time.";

enum StreamKind { kMovingPattern, kDemoPage, kScrollingPage };

const std::vector<std::uint8_t>& stream(int kind) {
  static const auto pattern = benchfigures::movingPatternStream(kWidth, kHeight, kFrameRate, kFrames);
  static const auto demo = peers::demoVideo({.seconds = static_cast<double>(kFrames) / kFrameRate,
                                             .width = kWidth,
                                             .height = kHeight,
                                             .frameRate = kFrameRate});
  static const auto page = benchfigures::scrollingPageStream(kWidth, kHeight, kFrameRate, kFrames);
  return kind == kDemoPage ? demo : kind == kScrollingPage ? page : pattern;
}

// The stream in access units, as the sessions' transports hand them to the older decoder.
std::vector<DataBlock> accessUnits(int kind) {
  std::vector<DataBlock> all;
  AccessUnitGate gate(
      [&](DataBlock unit) {
        all.push_back(std::move(unit));
        return true;
      },
      std::int64_t{kWidth} * kHeight);
  gate.feed(stream(kind));
  gate.finish();
  return all;
}

double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
// The passes run on the main thread.
double mainThreadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

double libraryCpuPerPicture(int kind) {
  const double before = processCpuSeconds();
  const int frames =
      benchfigures::decodeStream(stream(kind), [](const AVFrame& frame) { benchmark::DoNotOptimize(frame.data[0]); });
  return (processCpuSeconds() - before) / std::max(frames, 1);
}

// The paced decoding's measure: as many pictures as a pass measures, after the stream's opening
// and its first kSettleSeconds, which are decoded at once, as are the pictures after the measure.
constexpr int kPacedFirst = static_cast<int>(kSettleSeconds * kFrameRate);
constexpr int kPacedPictures = static_cast<int>(kMeasuredSeconds * kFrameRate);
static_assert(kPacedFirst + kPacedPictures <= kFrames);

double pacedLibraryCpuPerPicture(int kind) {
  const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / kFrameRate));
  int index = 0;
  double before = 0, spent = 0;
  Clock::time_point next;
  benchfigures::decodeStream(stream(kind), [&](const AVFrame& frame) {
    benchmark::DoNotOptimize(frame.data[0]);
    if (index + 1 == kPacedFirst) {
      before = processCpuSeconds();
      next = Clock::now();
    } else if (index >= kPacedFirst && index < kPacedFirst + kPacedPictures) {
      next += period;
      std::this_thread::sleep_until(next);
      if (index + 1 == kPacedFirst + kPacedPictures) spent = processCpuSeconds() - before;
    }
    ++index;
  });
  return spent / kPacedPictures;
}

struct PassFigures {
  bool settled = false;
  double picturesReaching = 0;
  double cpuPerPicture = 0;
  double mainThreadCpuPerPicture = 0;
};

// Hands the units to `queue` at the stream's rate and updates the screen as the desktop window
// does: when the screen model tells of a change, at most 60 times a second. After each update
// `shown` answers the picture the screen holds (nullptr: none yet).
PassFigures runPass(platform::Window& window, const std::vector<DataBlock>& units,
                    const std::function<void(DataBlock)>& queue, const std::function<const void*()>& shown) {
  using namespace std::chrono;
  platform::ScreenRenderer screen(kScreen.size, 1);
  std::size_t next = 0;
  platform::TimerHandle feeder;
  feeder.start(1.0 / kFrameRate, true, [&] {
    if (next < units.size()) queue(units[next++]);
  });
  const void* last = nullptr;
  std::optional<Clock::time_point> measureFrom, measuring;
  double cpuBefore = 0, mainThreadBefore = 0;
  long drawn = 0;
  PassFigures figures;
  bool done = false;
  Clock::time_point lastUpdate{};
  auto update = [&] {
    const auto now = Clock::now();
    lastUpdate = now;
    screen.update(&window);
    const void* picture = shown();
    const bool changed = picture && picture != last;
    last = picture;
    if (changed && !measureFrom) measureFrom = now + duration_cast<Clock::duration>(duration<double>(kSettleSeconds));
    if (measuring) {
      if (changed) ++drawn;
      const double elapsed = duration<double>(now - *measuring).count();
      if (elapsed >= kMeasuredSeconds) {
        const double pictures = elapsed * kFrameRate;
        figures = {true, drawn / pictures, (processCpuSeconds() - cpuBefore) / pictures,
                   (mainThreadCpuSeconds() - mainThreadBefore) / pictures};
        done = true;
      }
    } else if (measureFrom && now >= *measureFrom) {
      measuring = now;
      cpuBefore = processCpuSeconds();
      mainThreadBefore = mainThreadCpuSeconds();
    }
    if (next >= units.size()) done = true;  // the stream ended before the measure did
    if (done) platform::RunLoop::main().stop();
  };
  platform::TimerHandle redraw;
  const auto frame = duration_cast<Clock::duration>(duration<double>(1.0 / platform::ScreenWindow::kFramesPerSecond));
  auto changes = platform::screenChanges::watch([&] {
    if (redraw.isActive()) return;
    redraw.start(lastUpdate + frame - Clock::now(), false, update);
  });
  update();
  // Ends with the stream at the latest; the bound only guards against a pass that stalls. The
  // loop runs as the program's does, waking only for its work (runUntil would also wake to look
  // at its condition whenever nothing happened for a while).
  platform::TimerHandle stall;
  stall.start(2.0 * kFrames / kFrameRate, false, [] { platform::RunLoop::main().stop(); });
  if (!done) platform::RunLoop::main().run();
  return figures;
}

PassFigures olderEnginePass(platform::Window& window, const std::vector<DataBlock>& units) {
  auto content = std::make_shared<VNCContentView>(kScreen);
  window.addSubview(content);
  auto decoder = std::make_shared<MovieDecoder>();
  decoder->setDelegate(content);
  // As the older engine's transport sets it.
  decoder->setLatency(0.5);
  decoder->setMinBuffer(0.1);
  decoder->setScreenSize(kWidth, kHeight);
  decoder->start();
  const PassFigures figures = runPass(
      window, units, [&](DataBlock unit) { decoder->queuePacket(std::move(unit)); },
      [&] { return static_cast<const void*>(content->videoImageView().picture().get()); });
  decoder->stop();
  content->removeFromSuperview();
  return figures;
}

struct NewerEngineScreen : MovieDecoder3Delegate {
  std::shared_ptr<YUVRGBGLView> getGLView() override { return view; }
  std::shared_ptr<YUVRGBGLView> view;
};

PassFigures newerEnginePass(platform::Window& window, const std::vector<DataBlock>& units,
                            const std::shared_ptr<NewerEngineScreen>& screen) {
  window.addSubview(screen->view);
  auto decoder = std::make_shared<MovieDecoder3>();
  decoder->setDelegate(screen);
  // As the newer engine's session sets it.
  decoder->setMinFrameBuffer(2);
  decoder->setBufferTimeInSec(0.5);
  decoder->start();
  const PassFigures figures = runPass(
      window, units, [&](DataBlock unit) { decoder->queuePacket(std::move(unit)); },
      [&] { return static_cast<const void*>(screen->view->shownPicture().get()); });
  decoder->stop();
  screen->view->removeFromSuperview();
  return figures;
}

void BM_BothEnginesShowTheStream(benchmark::State& state) {
  MovieDecoder::setup();
  const int kind = static_cast<int>(state.range(0));
  const std::vector<DataBlock> units = accessUnits(kind);
  // The application hides the status bar at launch, so a session's screen never draws it.
  platform::Application::shared().setStatusBarHidden(true);
  platform::Window window(kScreen);
  window.makeKeyAndVisible();
  auto newerScreen = std::make_shared<NewerEngineScreen>();
  newerScreen->view = YUVRGBGLView::createViewWithBounds(kScreen, kWidth, kHeight, true, true, 1);
  newerScreen->view->waitUntilDrawn();
  if (newerScreen->view->fail()) {
    state.SkipWithError("no OpenGL ES 2.0 context");
    return;
  }
  struct Engine {
    const char* name;
    std::function<PassFigures()> pass;
    std::vector<double> library, pacedLibrary, reaching, cpu, ratio, pacedRatio, mainThread;
  } engines[] = {{"older", [&] { return olderEnginePass(window, units); }, {}, {}, {}, {}, {}, {}, {}},
                 {"newer", [&] { return newerEnginePass(window, units, newerScreen); }, {}, {}, {}, {}, {}, {}, {}}};
  for (auto _ : state) {
    for (Engine& engine : engines) {
      const double library = libraryCpuPerPicture(kind);
      const double pacedLibrary = pacedLibraryCpuPerPicture(kind);
      const PassFigures figures = engine.pass();
      if (!figures.settled) {
        state.SkipWithError((std::string(engine.name) + ": the stream ended before the measure did").c_str());
        return;
      }
      engine.library.push_back(library);
      engine.reaching.push_back(figures.picturesReaching);
      engine.cpu.push_back(figures.cpuPerPicture);
      engine.ratio.push_back(figures.cpuPerPicture / library);
      engine.pacedLibrary.push_back(pacedLibrary);
      engine.pacedRatio.push_back(figures.cpuPerPicture / pacedLibrary);
      engine.mainThread.push_back(figures.mainThreadCpuPerPicture);
    }
  }
  for (const Engine& engine : engines) {
    const std::string name = engine.name;
    state.counters[name + "_pictures_reaching_the_screen"] = median(engine.reaching);
    state.counters[name + "_cpu_per_picture_ms"] = median(engine.cpu) * 1000;
    state.counters[name + "_cpu_vs_library"] = median(engine.ratio);
    state.counters[name + "_library_cpu_ms"] = median(engine.library) * 1000;
    state.counters[name + "_cpu_vs_paced_library"] = median(engine.pacedRatio);
    state.counters[name + "_paced_library_cpu_ms"] = median(engine.pacedLibrary) * 1000;
    state.counters[name + "_main_thread_cpu_per_picture_ms"] = median(engine.mainThread) * 1000;
  }
}
BENCHMARK(BM_BothEnginesShowTheStream)
    ->Arg(kMovingPattern)
    ->Arg(kDemoPage)
    ->Arg(kScrollingPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

// Decoded pictures of the stream, in plain planar 4:2:0, kept for the measures below.
std::vector<std::unique_ptr<PictureData>> decodedPictures(int kind, std::size_t count) {
  std::vector<std::unique_ptr<PictureData>> pictures;
  PictureCopier copier;
  benchfigures::decodeStream(stream(kind), [&](const AVFrame& frame) {
    if (pictures.size() >= count) return;
    auto copy = std::make_unique<PictureData>(frame.width, frame.height, AV_PIX_FMT_YUV420P);
    if (copier.copy(frame, *copy)) pictures.push_back(std::move(copy));
  });
  return pictures;
}

void BM_FixedCostsOfOnePicture(benchmark::State& state) {
  MovieDecoder::setup();
  const int kind = static_cast<int>(state.range(0));
  const auto pictures = decodedPictures(kind, 2 * kFrameRate);
  if (pictures.empty()) {
    state.SkipWithError("no pictures decoded");
    return;
  }
  platform::Application::shared().setStatusBarHidden(true);
  platform::Window window(kScreen);
  window.makeKeyAndVisible();
  auto view = std::make_shared<platform::ScreenImageView>(kScreen);
  window.addSubview(view);
  platform::ScreenRenderer screen(kScreen.size, 1);
  platform::ScreenPictureConverter converter;
  // As the engines do: a few pictures in turn, one filled while the screen shows another.
  std::vector<std::shared_ptr<platform::ScreenImage>> converted(3);
  for (auto& image : converted) image = std::make_shared<platform::ScreenImage>();
  // Written over between a conversion and the cold redraw: more than the processor's caches hold.
  std::vector<std::uint8_t> evictor(64 << 20);
  std::vector<double> decode, convert, widenedConvert, narrowedConvert, redraw, coldRedraw, alertRedraw;
  auto redrawn = [&](const std::shared_ptr<platform::ScreenImage>& picture) {
    const double before = mainThreadCpuSeconds();
    view->showPicture(picture);
    screen.update(&window);
    return mainThreadCpuSeconds() - before;
  };
  for (auto _ : state) {
    decode.push_back(libraryCpuPerPicture(kind));
    double converting = 0, redrawing = 0, coldRedrawing = 0;
    // The same conversion into a view wider and into one narrower than the picture.
    struct Stretched {
      int width, height;
      double seconds;
    } stretchedSizes[] = {{1600, 900, 0}, {960, 540, 0}};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const auto& target = converted[i % converted.size()];
      const std::uint8_t* const planes[] = {pictures[i]->plane(0), pictures[i]->plane(1), pictures[i]->plane(2)};
      for (Stretched& stretched : stretchedSizes) {
        const double before = mainThreadCpuSeconds();
        converter.convert(planes, pictures[i]->linesize(), kWidth, kHeight, {}, stretched.width, stretched.height,
                          *target);
        stretched.seconds += mainThreadCpuSeconds() - before;
      }
      const double before = mainThreadCpuSeconds();
      converter.convert(planes, pictures[i]->linesize(), kWidth, kHeight, {}, kWidth, kHeight, *target);
      converting += mainThreadCpuSeconds() - before;
      // Every other picture is redrawn cold.
      if (i % 2 == 0) {
        redrawing += redrawn(target);
      } else {
        std::fill(evictor.begin(), evictor.end(), static_cast<std::uint8_t>(i));
        benchmark::DoNotOptimize(evictor.data());
        coldRedrawing += redrawn(target);
      }
    }
    // The same redraw under an alert, as the browser's reminder over a playing session: the
    // screen dimmed and the alert drawn over every picture.
    auto alert = std::make_shared<platform::AlertView>("Flash Usage", kReminderText, nullptr, "I Understand");
    alert->show();
    double alertRedrawing = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) alertRedrawing += redrawn(converted[i % converted.size()]);
    alert->dismissWithClickedButtonIndex(0, false);
    alertRedraw.push_back(alertRedrawing / pictures.size());
    const double halves = static_cast<double>(pictures.size()) / 2;
    convert.push_back(converting / pictures.size());
    widenedConvert.push_back(stretchedSizes[0].seconds / pictures.size());
    narrowedConvert.push_back(stretchedSizes[1].seconds / pictures.size());
    redraw.push_back(redrawing / halves);
    coldRedraw.push_back(coldRedrawing / halves);
  }
  state.counters["decode_ms"] = median(decode) * 1000;
  state.counters["convert_ms"] = median(convert) * 1000;
  state.counters["widened_convert_ms"] = median(widenedConvert) * 1000;
  state.counters["narrowed_convert_ms"] = median(narrowedConvert) * 1000;
  state.counters["redraw_ms"] = median(redraw) * 1000;
  state.counters["cold_redraw_ms"] = median(coldRedraw) * 1000;
  state.counters["alert_redraw_ms"] = median(alertRedraw) * 1000;
  view->removeFromSuperview();
}
BENCHMARK(BM_FixedCostsOfOnePicture)
    ->Arg(kMovingPattern)
    ->Arg(kDemoPage)
    ->Arg(kScrollingPage)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace
