// The file manager's media engine (MovieDecoder2) on files made by the media library's encoder
// at the start of the run:
//
// - BM_VideoThreadVsLibraryDecode: the video thread's throughput on a 1080p H.264 file
//   (decoding, the copy into the picture pool, the hand-over to the display) beside the library
//   command's own decoding of the same file ("ffmpeg -benchmark ... -f null -", its real time)
//   in the same run. The display's clock is a manual one that the benchmark moves one picture
//   on only when the next pictures wait (see playEveryPicture), so that the pictures never wait
//   for their time and the display is never late: every picture is decoded and shown, the
//   library's own work ("pictures" against "pictures_in_file").
//   "vs_library" is the library's time over ours: 1.0 is as fast.
// - BM_DisplayWakeupsAndLateness: the 1080p file played in real time, as the program runs its
//   main run loop: the main thread's wakeups a second, and how late each picture was shown
//   after its time (50th and 95th percentile), beside a run loop doing nothing but one timer at
//   each picture's time ("floor_"); and the wakeups a second while the 4K file with sound
//   plays, whose pictures are often late on two busy cores ("uhd_"), beside the run loop left
//   alone ("floor_idle_").
// - BM_PictureSoundOffset: 20 s of real-time playback of a 640x360 clip with sound through the
//   null audio output; each picture's time minus the time of the sound being played as it is
//   shown, median and 95th percentile of the absolute offset.
// - BM_FirstSecondWithAPictureView (first, while the process has not used the graphics system
//   yet): the clip played through a display that makes a real picture view on the first
//   picture, as the player screen does; how long after play() the first picture came, how long
//   the view's making held the main thread, and each picture's offset from the sound in the
//   second after the first picture ("first_second_").
// - BM_EngineOffsetAfterPauseSeekStall: the engine's pictures against the sound heard after a
//   pause and resume, after a seek, and after a 0.3 s stall of the sound device.
// - BM_MoviePlayerClockOffset: the platform movie player on the same clip: its clock (which
//   times its pictures) minus the sound heard, after the start, after a pause and resume, after
//   a seek and after a stall (in the last round); median and 95th percentile of the absolute
//   offset; and how long after the sound of its time was heard the first picture was in the
//   view, after the start, the resume and the seek, the furthest of the rounds (the goal is
//   under 20 ms either way).
// - BM_MoviePlayerMarkerSync: the platform player on a clip that flashes white and beeps at once
//   at each whole second: each flash's coming into view minus the start of its beep as heard,
//   for the first flash after the start, after a seek to a flash and after a pause and resume
//   (the furthest of the rounds), and the 95th percentile of all flashes (the goal is under
//   20 ms either way).
// - BM_EngineCpuVsDecodePlusGL: the engine's CPU time for the 1080p file drawn into a 1024x576
//   picture view, beside the library command's CPU time decoding it ("-f null") plus a minimal
//   GL pass uploading and drawing as many pictures of that size, in the same run:
//   "vs_floors" is the two floors added over ours (1.0 is as cheap; the goal is 1/1.3), and
//   "vs_library_undrawn" the library's CPU time over the engine's without drawing (the goal
//   is 1/1.1).
// - BM_EngineRealPlaybackCpu: the 1080p file and the 4K file played in real time to their ends,
//   drawn as the player screen draws them: the process's CPU time over the play beside the
//   library command's decoding of the same file (see its own comment).
// - BM_MainThreadHoldOnPauseSeekClose/2160 and /4320: a 4K and an 8K MP4 with sound (a key
//   frame a second) in the engine, drawn into a picture view the size the player screen gives
//   it: how long pause, play again, a seek, the screen's close (sound only from there) and the
//   stop each held the main thread, over several rounds; the goal is one frame (16 ms).
// - BM_PlatformPlayerMainThreadHold/2160 and /4320: the same for the platform player on the same
//   files, in a view of that size.
//   Both give each action's call ("_call_", and the main thread's CPU time in it, "_call_cpu_")
//   and the longest gap of the run loop in the second after it ("_after_", and the main thread's
//   CPU time in that gap, "_after_cpu_"), the largest and the 95th percentile, beside the same
//   gap with no action ("floor_idle_").
// - BM_PlayerScreenMainThreadHold (registered right after the first, while the graphics system
//   is still fresh): the player screen in a window playing the clip through the engine (.mkv)
//   and through the platform player (.mp4, the same streams); the longest time the main thread
//   went without running its run loop in the first two seconds, the most of the main thread's
//   own CPU time within one such gap ("longest_busy_ms": what the program held it for), and the
//   hold around the first picture ("first_picture_hold_ms"), beside the same two seconds with
//   nothing played ("floor_idle_"); the goal is one frame (16 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/MinimalGLPass.h"
#include "bench/MoviePlaying.h"
#include "common/CommonUtils.h"
#include "media/DocumentViewer.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/audio/AudioSink.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"
#include "platform/ui/Window.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/engine/TimingDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace tandor;
using benchfigures::median;
using mediatest::TimingDisplay;
using namespace moviebench;

constexpr int kRounds = 3;
constexpr double kPlaySeconds = 20;
constexpr long kWaitingToAdvance = 5;
// The 1080p file: 8 s at 25 pictures a second.
constexpr long kFullHdPictures = 200;
constexpr double kFullHdPictureSeconds = 0.04;
// Looks (5 ms each) with fewer pictures waiting after which the decoder has given out its last.
constexpr int kLooksAtTheEnd = 20;
// The 4K file's length.
constexpr int kUhdSeconds = 6;
// The library command making the benchmarks' files.
const std::string kEncoder = "ffmpeg -nostdin -hide_banner -loglevel error -y ";

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Files {
  fs::path folder;
  fs::path fullHd;
  fs::path withSound;
  fs::path withSoundMp4;
  fs::path uhd, uhdMp4;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "tandor-movie-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    fullHd = folder / "1080p.mkv";
    uhd = folder / "2160p.mkv";
    uhdMp4 = folder / "2160p.mp4";
    withSound = folder / "clip.mkv";
    withSoundMp4 = folder / "clip.mp4";
    run(kEncoder + "-f lavfi -i testsrc2=s=1920x1080:r=25:d=8 -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p '" +
        fullHd.string() + "'");
    run(kEncoder + "-f lavfi -i testsrc2=s=640x360:r=25:d=" + std::to_string(kPlaySeconds + 1) +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kPlaySeconds + 1) +
        " -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -c:a pcm_s16le -ac 2 '" + withSound.string() + "'");
    run(kEncoder + "-i '" + withSound.string() + "' -c:v copy -c:a aac '" + withSoundMp4.string() + "'");
    run(kEncoder +
        "-f lavfi -i testsrc2=s=3840x2160:r=30:d=6 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6"
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ac 2 '" +
        uhd.string() + "'");
    run(kEncoder + "-i '" + uhd.string() + "' -c copy '" + uhdMp4.string() + "'");
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

Files& files() {
  static Files made;
  return made;
}

// Plays to the end on `clock`, moving it one picture on only while the next pictures wait (or,
// once the decoder has given out its last, while any waits): the display is then never late
// and passes over none, and the decoder, never behind the clock, skips no work.
void playEveryPicture(MovieDecoder2& engine, const TimingDisplay& display, platform::ManualClock& clock) {
  int looksShort = 0;
  while (!display.finished) {
    const bool ready = platform::RunLoop::main().runUntil(
        [&] { return display.finished || engine.picturesWaiting() >= kWaitingToAdvance; },
        std::chrono::milliseconds(5));
    if (ready || (engine.picturesWaiting() > 0 && ++looksShort >= kLooksAtTheEnd)) {
      clock.advanceSeconds(kFullHdPictureSeconds);
      looksShort = 0;
    }
  }
}

// Registered first, while the process has not used the graphics system yet (defined below).
void BM_FirstSecondWithAPictureView(benchmark::State& state);
BENCHMARK(BM_FirstSecondWithAPictureView)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
void BM_PlayerScreenMainThreadHold(benchmark::State& state);
BENCHMARK(BM_PlayerScreenMainThreadHold)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_VideoThreadVsLibraryDecode(benchmark::State& state) {
  const auto& file = files().fullHd;
  std::vector<double> ours, library;
  long pictures = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      library.push_back(libraryDecode(file).realSeconds);
      TimedEngine timed(file);
      auto& display = timed.display;
      auto& engine = timed.engine;
      platform::ManualClock clock;
      const auto start = benchfigures::Clock::now();
      engine->play();
      playEveryPicture(*engine, *display, clock);
      ours.push_back(benchfigures::secondsSince(start));
      pictures = static_cast<long>(display->shown.size());
    }
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["pictures_in_file"] = static_cast<double>(kFullHdPictures);
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["library_ms"] = median(library) * 1000;
  state.counters["vs_library"] = median(library) / median(ours);
  state.counters["ours_fps"] = static_cast<double>(pictures) / median(ours);
}
BENCHMARK(BM_VideoThreadVsLibraryDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_PictureSoundOffset(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  std::vector<double> offsets;
  for (auto _ : state) {
    TimedEngine timed(file);
    auto& display = timed.display;
    auto& engine = timed.engine;
    engine->play();
    platform::RunLoop::main().runUntil([&] { return display->finished; }, platform::seconds(kPlaySeconds + 10));
    engine->stop();
    // Picture i's time is the position noted when picture i + 1 came. The sound's first piece
    // is the file's time 0 (the sound stream starts there, in samples without a gap).
    const auto& shown = display->shown;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
      if (log->empty() || shown[i].at < shown.front().at + platform::seconds(0.5)) continue;  // settling
      const double picture = shown[i + 1].previousPosition;
      offsets.push_back(picture - log->playedBy(shown[i].at, sink->rate));
    }
  }
  state.counters["pictures"] = static_cast<double>(offsets.size());
  reportOffsets(state, "", offsets);
}
BENCHMARK(BM_PictureSoundOffset)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The main thread's wakeups so far: the times it went to sleep and was woken.
long mainThreadWakeups() {
  std::FILE* status = std::fopen("/proc/thread-self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  long wakeups = 0;
  while (std::fgets(line, sizeof line, status)) {
    const char* field = "voluntary_ctxt_switches:";
    if (std::strncmp(line, field, std::strlen(field)) == 0) wakeups = std::atol(line + std::strlen(field));
  }
  std::fclose(status);
  return wakeups;
}

// A timing display that ends the run loop's run() when playback finishes.
class StoppingDisplay : public TimingDisplay {
 public:
  void playbackFinished(QMControlProtocol& player) override {
    TimingDisplay::playbackFinished(player);
    platform::RunLoop::main().stop();
  }
};

// The main thread's wakeups a second and the lateness of each event (seconds after its due time)
// over one run of the main run loop, as the program runs it (run() until stop()).
struct LoopFigures {
  double wakeupsPerSecond = 0;
  std::vector<double> lateness;
};

// The floor: a run loop doing nothing but a timer at each picture's time for as long as the file
// plays, each timer set from the last's due time as the display sets its own.
LoopFigures timerFloor(long count, double interval) {
  auto& loop = platform::RunLoop::main();
  LoopFigures figures;
  long fired = 0;
  const auto start = platform::Clock::now();
  platform::TimePoint due = start;
  std::function<void()> next = [&] {
    due += platform::seconds(interval);
    loop.performAfterDelay(platform::toSeconds(due - platform::Clock::now()), [&] {
      figures.lateness.push_back(platform::toSeconds(platform::Clock::now() - due));
      if (++fired >= count) {
        loop.stop();
      } else {
        next();
      }
    });
  };
  const long wakeupsBefore = mainThreadWakeups();
  next();
  loop.run();
  figures.wakeupsPerSecond =
      static_cast<double>(mainThreadWakeups() - wakeupsBefore) / platform::toSeconds(platform::Clock::now() - start);
  return figures;
}

// One play of `file` by the engine in the main run loop, as the program runs it, until the
// display stops the loop at the end or `limitSeconds` pass: what the display saw, the main
// thread's wakeups meanwhile and the seconds it played.
struct EngineRun {
  std::shared_ptr<StoppingDisplay> display = std::make_shared<StoppingDisplay>();
  long wakeups = 0;
  double seconds = 0;
};

EngineRun playInTheLoop(const fs::path& file, double limitSeconds) {
  EngineRun run;
  auto engine = MovieDecoder2::create();
  run.display->engine = engine.get();
  engine->setFilePath(file.string());
  engine->setDelegate(run.display);
  auto& loop = platform::RunLoop::main();
  auto giveUp = loop.performAfterDelay(limitSeconds, [&] { loop.stop(); });
  const auto start = platform::Clock::now();
  const long wakeupsBefore = mainThreadWakeups();
  engine->play();
  loop.run();
  run.wakeups = mainThreadWakeups() - wakeupsBefore;
  run.seconds = platform::toSeconds(platform::Clock::now() - start);
  giveUp->invalidate();
  engine->stop();
  platform::FinishingDecoders::waitForAll();
  return run;
}

// The engine playing `file` to its end, the main thread's wakeups a second meanwhile.
double wakeupsPerSecondPlaying(const fs::path& file) {
  const EngineRun run = playInTheLoop(file, kUhdSeconds * 5);
  return run.display->finished ? static_cast<double>(run.wakeups) / run.seconds : 0;
}

// The engine playing the video-only 1080p file in real time: each picture's lateness is its
// showing minus the first picture's showing plus its time from the first picture's (without
// sound the pictures' clock never moves).
LoopFigures enginePlaying(const fs::path& file, long& shownPictures) {
  const EngineRun run = playInTheLoop(file, kFullHdPictures * kFullHdPictureSeconds * 4);
  LoopFigures figures;
  const auto& shown = run.display->shown;
  shownPictures = static_cast<long>(shown.size());
  if (shown.size() < 2) return figures;
  figures.wakeupsPerSecond = static_cast<double>(run.wakeups) / run.seconds;
  // Picture i's time is the position noted when picture i + 1 came.
  const double firstTime = shown[1].previousPosition;
  for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
    const double due = shown[i + 1].previousPosition - firstTime;
    figures.lateness.push_back(platform::toSeconds(shown[i].at - shown[0].at) - due);
  }
  return figures;
}

void BM_DisplayWakeupsAndLateness(benchmark::State& state) {
  const auto& file = files().fullHd;
  std::vector<double> floorWakeups, engineWakeups, floorLateness, engineLateness;
  long shown = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const auto floor = timerFloor(kFullHdPictures, kFullHdPictureSeconds);
      floorWakeups.push_back(floor.wakeupsPerSecond);
      floorLateness.insert(floorLateness.end(), floor.lateness.begin(), floor.lateness.end());
      const auto engine = enginePlaying(file, shown);
      engineWakeups.push_back(engine.wakeupsPerSecond);
      engineLateness.insert(engineLateness.end(), engine.lateness.begin(), engine.lateness.end());
      platform::FinishingDecoders::waitForAll();
    }
  }
  state.counters["pictures_shown"] = static_cast<double>(shown);
  state.counters["wakeups_per_s"] = median(engineWakeups);
  state.counters["floor_wakeups_per_s"] = median(floorWakeups);
  state.counters["vs_floor_wakeups"] = median(floorWakeups) / median(engineWakeups);
  state.counters["late_p50_ms"] = percentile(engineLateness, 0.5) * 1000;
  state.counters["late_p95_ms"] = percentile(engineLateness, 0.95) * 1000;
  state.counters["floor_late_p50_ms"] = percentile(floorLateness, 0.5) * 1000;
  state.counters["floor_late_p95_ms"] = percentile(floorLateness, 0.95) * 1000;
  // The 4K file with sound, whose pictures a decoder on two busy cores often has not ready in
  // time, so that the display waits for them; the floor is the run loop left alone as long.
  InstalledSoundLog installed;
  std::vector<double> uhdWakeups, idleWakeups;
  for (int round = 0; round < 2; ++round) {
    const long before = mainThreadWakeups();
    platform::RunLoop::main().performAfterDelay(kUhdSeconds, [] { platform::RunLoop::main().stop(); });
    platform::RunLoop::main().run();
    idleWakeups.push_back(static_cast<double>(mainThreadWakeups() - before) / kUhdSeconds);
    uhdWakeups.push_back(wakeupsPerSecondPlaying(files().uhd));
  }
  state.counters["uhd_wakeups_per_s"] = median(uhdWakeups);
  state.counters["floor_idle_wakeups_per_s"] = median(idleWakeups);
}
BENCHMARK(BM_DisplayWakeupsAndLateness)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Where a phase's sound begins: the file's time `from` at the first piece of the run of sound
// that started once the phase's action was taken.
struct PhaseStart {
  double from;
  std::size_t firstPiece;
};

PhaseStart phaseStartingAt(const SoundLog& log, platform::TimePoint actionAt, double from) {
  // The run starts when the output is opened or resumed, which follows the action.
  platform::RunLoop::main().runUntil([&] { return log.firstPieceOfRunAfter(actionAt) < log.size(); },
                                     platform::seconds(5));
  return {from, log.firstPieceOfRunAfter(actionAt)};
}

void BM_MoviePlayerClockOffset(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  auto& loop = platform::RunLoop::main();
  // The platform player's clock (which times its pictures) minus the sound heard, sampled every
  // 20 ms for 2 s after a second of settling.
  auto phase = [&](platform::MoviePlayerController& player, PhaseStart start) {
    loop.runUntil([] { return false; }, platform::seconds(1));
    std::vector<double> offsets;
    for (int i = 0; i < 100; ++i) {
      loop.runUntil([] { return false; }, platform::seconds(0.02));
      const double heard = start.from + log->playedBy(platform::Clock::now(), sink->rate, start.firstPiece);
      offsets.push_back(player.currentPlaybackTime() - heard);
    }
    return offsets;
  };
  std::vector<double> started, paused, sought, stalled;
  // Per round, how long after the sound of its time was heard each phase's first picture came
  // into view (negative: before).
  std::vector<double> firstAtStart, firstAfterPause, firstAfterSeek;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto player = platform::MoviePlayerController::create(file.string());
      // The first picture of a phase: when it was in the view and its time in the movie, looked
      // for every millisecond from the phase's action on.
      std::optional<platform::TimePoint> firstAt;
      double firstTime = 0;
      auto look = loop.scheduleTimer(0.001, true, [&](platform::Timer&) {
        const auto time = player->shownPictureTime();
        if (!firstAt && time) firstAt = platform::Clock::now(), firstTime = *time;
      });
      const auto firstPictureAfterSound = [&](PhaseStart start) -> std::optional<double> {
        const auto soundAt = log->startOf(start.firstPiece);
        if (!firstAt || !soundAt) return std::nullopt;
        return platform::toSeconds(*firstAt - *soundAt) - (firstTime - start.from);
      };
      const auto act = [&](const std::function<void()>& action, double from) {
        firstAt.reset();
        const auto actionAt = platform::Clock::now();
        action();
        return phaseStartingAt(*log, actionAt, from);
      };
      const PhaseStart start = act([&] { player->play(); }, 0);
      started = phase(*player, start);
      const auto atStart = firstPictureAfterSound(start);
      player->pause();
      const double pausedAt = player->currentPlaybackTime();
      loop.runUntil([] { return false; }, platform::seconds(0.3));
      const PhaseStart resumed = act([&] { player->play(); }, pausedAt);
      paused = phase(*player, resumed);
      const auto afterPause = firstPictureAfterSound(resumed);
      const PhaseStart seek = act([&] { player->setCurrentPlaybackTime(kPlaySeconds / 2); }, kPlaySeconds / 2);
      sought = phase(*player, seek);
      const auto afterSeek = firstPictureAfterSound(seek);
      look->invalidate();
      // The stall leaves the sound where it was: counted on from the seek's sound.
      sink->stall(0.3);
      stalled = phase(*player, seek);
      player->stop();
      if (!atStart || !afterPause || !afterSeek) {
        state.SkipWithError("the platform player showed no picture or played no sound");
        return;
      }
      firstAtStart.push_back(*atStart);
      firstAfterPause.push_back(*afterPause);
      firstAfterSeek.push_back(*afterSeek);
    }
  }
  state.counters["first_picture_after_sound_ms"] = furthestMs(firstAtStart);
  state.counters["after_pause_first_picture_after_sound_ms"] = furthestMs(firstAfterPause);
  state.counters["after_seek_first_picture_after_sound_ms"] = furthestMs(firstAfterSeek);
  reportOffsets(state, "start_", started);
  reportOffsets(state, "after_pause_", paused);
  reportOffsets(state, "after_seek_", sought);
  reportOffsets(state, "after_stall_", stalled);
}
BENCHMARK(BM_MoviePlayerClockOffset)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The marker clip's length. Each round's three phases wait for two flashes each, the last from
// about 3.3 s on; a busy machine's player passes over a picture due while it was still being
// decoded, a flash among them, so the clip holds flashes to spare well past that: a 6 s clip
// left the last phase the flashes at 4 and 5 only, and one passed over ended it with one.
constexpr int kMarkerClipSeconds = 12;

// A clip of kMarkerClipSeconds, white for a picture and beeping for 40 ms at each whole second,
// black and silent between, made once per run.
const fs::path& markerClip() {
  static const fs::path made = [] {
    const fs::path file = files().folder / "markers.mp4";
    const std::string seconds = std::to_string(kMarkerClipSeconds);
    run(kEncoder +
        "-f lavfi -i "
        "\"color=c=black:s=640x360:r=25:d=" +
        seconds + ",drawbox=enable='lt(mod(t,1),0.04)':color=white:t=fill\" -f lavfi -i " +
        "\"aevalsrc='if(lt(mod(t,1),0.04),0.8*sin(2*PI*1000*t),0)|if(lt(mod(t,1),0.04),0.8*sin(2*PI*1000*t),0)':s="
        "48000:d=" +
        seconds +
        "\" "
        "-c:v libx264 -preset veryfast -g 25 -pix_fmt yuv420p -c:a aac -b:a 192k '" +
        file.string() + "'");
    return file;
  }();
  return made;
}

void BM_MoviePlayerMarkerSync(benchmark::State& state) {
  InstalledSoundLog installed;
  const auto& log = installed.log;
  auto& loop = platform::RunLoop::main();
  std::vector<double> atStart, afterSeek, afterResume, all;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto player = platform::MoviePlayerController::create(markerClip().string());
      // When each flash came into view, looked for every millisecond.
      std::vector<platform::TimePoint> flashes;
      bool white = false;
      auto look = loop.scheduleTimer(0.001, true, [&](platform::Timer&) {
        const platform::ScreenImage& picture = player->view()->picture();
        const bool nowWhite = !picture.isEmpty() && (picture.pixel(picture.width / 2, picture.height / 2) >> 24) > 200;
        if (nowWhite && !white) flashes.push_back(platform::Clock::now());
        white = nowWhite;
      });
      // Each flash from `from` on minus the nearest start of a beep heard.
      const auto offsetsFrom = [&](std::size_t from) {
        std::vector<double> offsets;
        const auto beeps = log->loudStarts();
        for (std::size_t i = from; i < flashes.size(); ++i) {
          std::optional<double> nearest;
          for (const auto& beep : beeps) {
            const double offset = platform::toSeconds(flashes[i] - beep);
            if (!nearest || std::fabs(offset) < std::fabs(*nearest)) nearest = offset;
          }
          if (nearest) offsets.push_back(*nearest);
        }
        return offsets;
      };
      // The action, then two flashes (and a little more); answers the first flash's offset, or
      // nothing when the clip ended (the player stopped) or 30 s passed before the second.
      const auto firstAfter = [&](const std::function<void()>& action) -> std::optional<double> {
        const std::size_t from = flashes.size();
        white = false;
        action();
        const auto twoFlashesOrEnd = [&] {
          return flashes.size() >= from + 2 || player->playbackState() == platform::MoviePlaybackState::Stopped;
        };
        if (!loop.runUntil(twoFlashesOrEnd, std::chrono::seconds(30)) || flashes.size() < from + 2) {
          return std::nullopt;
        }
        // A beep is noted once its piece of sound is handed to the output, which may come a little
        // after its flash.
        loop.runUntil([] { return false; }, platform::seconds(0.2));
        const auto offsets = offsetsFrom(from);
        all.insert(all.end(), offsets.begin(), offsets.end());
        return offsets.empty() ? std::nullopt : std::optional(offsets.front());
      };
      const auto started = firstAfter([&] { player->play(); });
      const auto sought = firstAfter([&] { player->setCurrentPlaybackTime(2); });
      const auto resumed = firstAfter([&] {
        player->pause();
        loop.runUntil([] { return false; }, platform::seconds(0.3));
        player->play();
      });
      look->invalidate();
      player->stop();
      platform::FinishingDecoders::waitForAll();
      if (!started || !sought || !resumed) {
        state.SkipWithError(
            "the platform player showed fewer than two flashes after an action before the clip's end or 30 s");
        return;
      }
      atStart.push_back(*started);
      afterSeek.push_back(*sought);
      afterResume.push_back(*resumed);
    }
  }
  state.counters["start_first_flash_after_beep_ms"] = furthestMs(atStart);
  state.counters["after_seek_first_flash_after_beep_ms"] = furthestMs(afterSeek);
  state.counters["after_resume_first_flash_after_beep_ms"] = furthestMs(afterResume);
  reportOffsets(state, "all_flashes_", all);
}
BENCHMARK(BM_MoviePlayerMarkerSync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The engine's pictures shown from `firstShown` on, between 1 and 3 s after `phaseAt`, each
// against the sound heard as it was shown.
std::vector<double> engineOffsets(const TimingDisplay& display, std::size_t firstShown, platform::TimePoint phaseAt,
                                  const SoundLog& log, int rate, PhaseStart start) {
  std::vector<double> offsets;
  const auto& shown = display.shown;
  for (std::size_t i = firstShown; i + 1 < shown.size(); ++i) {
    if (shown[i].at < phaseAt + platform::seconds(1) || shown[i].at >= phaseAt + platform::seconds(3)) continue;
    // Picture i's time is the position noted when picture i + 1 came.
    offsets.push_back(shown[i + 1].previousPosition - (start.from + log.playedBy(shown[i].at, rate, start.firstPiece)));
  }
  return offsets;
}

void BM_EngineOffsetAfterPauseSeekStall(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  auto& loop = platform::RunLoop::main();
  std::vector<double> paused, sought, stalled;
  for (auto _ : state) {
    TimedEngine timed(file);
    auto& display = timed.display;
    auto& engine = timed.engine;
    engine->play();
    loop.runUntil([] { return false; }, platform::seconds(2));
    // A phase: the action, then 3 s of playing, of which the last 2 are measured. The action
    // answers where the sound starts again, or -1 where it goes on from where it was held (a
    // pause holds the sound where it was heard, which is not the time of the picture shown
    // then): it is then counted from the file's start, as the sound since is one run of it.
    auto phase = [&](const std::function<double()>& action) {
      const std::size_t firstShown = display->shown.size();
      const auto actionAt = platform::Clock::now();
      const double from = action();
      const PhaseStart start = from < 0 ? PhaseStart{0, 0} : phaseStartingAt(*log, actionAt, from);
      loop.runUntil([] { return false; }, platform::seconds(3) - (platform::Clock::now() - actionAt));
      return std::make_pair(engineOffsets(*display, firstShown, actionAt, *log, sink->rate, start), start);
    };
    paused = phase([&] {
               engine->pause();
               loop.runUntil([] { return false; }, platform::seconds(0.3));
               engine->play();
               return -1.0;
             }).first;
    auto [seekOffsets, seek] = phase([&] {
      engine->setCurrentPlaybackTime(kPlaySeconds / 2);
      return kPlaySeconds / 2;
    });
    sought = seekOffsets;
    // The stall leaves the sound where it was: counted on from the seek's sound.
    const std::size_t firstShown = display->shown.size();
    const auto stallAt = platform::Clock::now();
    sink->stall(0.3);
    loop.runUntil([] { return false; }, platform::seconds(3));
    stalled = engineOffsets(*display, firstShown, stallAt, *log, sink->rate, seek);
    engine->stop();
  }
  reportOffsets(state, "after_pause_", paused);
  reportOffsets(state, "after_seek_", sought);
  reportOffsets(state, "after_stall_", stalled);
}
BENCHMARK(BM_EngineOffsetAfterPauseSeekStall)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A display that draws every picture into one picture view of `size`, made on the first picture.
class DrawingDisplay : public TimingDisplay {
 public:
  explicit DrawingDisplay(platform::Rect area) : area_(area) {}
  std::shared_ptr<YUVRGBGLView> getGLView() override {
    TimingDisplay::getGLView();
    if (!view) {
      const auto before = platform::Clock::now();
      view = YUVRGBGLView::createViewWithBounds(area_, engine->width(), engine->height(), true, false, 1);
      firstViewSeconds = platform::toSeconds(platform::Clock::now() - before);
    }
    return view;
  }
  std::shared_ptr<YUVRGBGLView> view;
  double firstViewSeconds = 0;

 private:
  platform::Rect area_;
};

// The engine playing `file` as fast as it decodes (see BM_VideoThreadVsLibraryDecode), drawing
// into `display`; answers the process's CPU seconds for it.
double engineCpuSeconds(const fs::path& file, const std::shared_ptr<TimingDisplay>& display) {
  auto engine = MovieDecoder2::create();
  display->engine = engine.get();
  engine->setFilePath(file.string());
  engine->setDelegate(display);
  platform::ManualClock clock;
  const double before = processCpuSeconds();
  engine->play();
  playEveryPicture(*engine, *display, clock);
  if (auto drawing = std::dynamic_pointer_cast<DrawingDisplay>(display); drawing && drawing->view) {
    drawing->view->waitUntilDrawn();
  }
  return processCpuSeconds() - before;
}

void BM_EngineCpuVsDecodePlusGL(benchmark::State& state) {
  const auto& file = files().fullHd;
  const platform::Rect area(0, 0, 1024, 576);
  std::vector<double> library, gl, plain, drawn;
  long pictures = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      library.push_back(libraryDecode(file).cpuSeconds);
      auto undrawn = std::make_shared<TimingDisplay>();
      plain.push_back(engineCpuSeconds(file, undrawn));
      auto drawing = std::make_shared<DrawingDisplay>(area);
      drawn.push_back(engineCpuSeconds(file, drawing));
      // The library decodes every picture: so must the engine, in both runs, or its figure
      // would be for less work.
      pictures = static_cast<long>(undrawn->shown.size());
      if (pictures != kFullHdPictures || static_cast<long>(drawing->shown.size()) != kFullHdPictures) {
        state.SkipWithError("the engine did not show every picture");
        return;
      }
      // The GL floor: as many 1080p pictures uploaded and drawn at the view's size.
      PictureData picture(1920, 1080, AV_PIX_FMT_YUV420P);
      for (int plane = 0; plane < 3; ++plane) {
        std::memset(picture.plane(plane), 0x80,
                    static_cast<std::size_t>(picture.linesize()[plane]) * (plane ? 540 : 1080));
      }
      benchfigures::MinimalGLPass pass(static_cast<int>(area.width()), static_cast<int>(area.height()));
      const double before = processCpuSeconds();
      for (long i = 0; i < pictures && pass.ready(); ++i) pass.draw(picture);
      gl.push_back(processCpuSeconds() - before);
    }
  }
  const double floors = median(library) + median(gl);
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["pictures_in_file"] = static_cast<double>(kFullHdPictures);
  state.counters["library_cpu_ms"] = median(library) * 1000;
  state.counters["minimal_gl_cpu_ms"] = median(gl) * 1000;
  state.counters["engine_undrawn_cpu_ms"] = median(plain) * 1000;
  state.counters["engine_drawn_cpu_ms"] = median(drawn) * 1000;
  // Where the time goes: the engine's drawing beside the GL floor, its decoding beside the library's.
  state.counters["engine_drawing_cpu_ms"] = (median(drawn) - median(plain)) * 1000;
  state.counters["vs_library_undrawn"] = median(library) / median(plain);
  state.counters["vs_floors"] = floors / median(drawn);
}
BENCHMARK(BM_EngineCpuVsDecodePlusGL)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The engine playing `file` in real time to its end, as the player screen plays it, drawing into
// a picture view of `area`; answers the process's CPU seconds over the whole play.
double engineRealPlayCpuSeconds(const fs::path& file, platform::Rect area) {
  InstalledSoundLog installed;
  auto display = std::make_shared<DrawingDisplay>(area);
  auto engine = MovieDecoder2::create();
  display->engine = engine.get();
  engine->setFilePath(file.string());
  engine->setDelegate(display);
  const double before = processCpuSeconds();
  engine->play();
  platform::RunLoop::main().runUntil([&] { return display->finished; }, platform::seconds(120));
  if (display->view) display->view->waitUntilDrawn();
  const double cpu = processCpuSeconds() - before;
  engine->stop();
  platform::FinishingDecoders::waitForAll();
  return cpu;
}

// Into a 1280x720 picture view (the player screen's in a window), per file ("fhd_", "uhd_"):
// the CPU times, and "_over_library", ours over the library's "-f null" decoding (1.0 is as
// cheap; the goal is at most 1.1).
void BM_EngineRealPlaybackCpu(benchmark::State& state) {
  const platform::Rect area(0, 0, 1280, 720);
  std::vector<double> fhdLibrary, fhdEngine, uhdLibrary, uhdEngine;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      fhdLibrary.push_back(libraryDecode(files().fullHd).cpuSeconds);
      fhdEngine.push_back(engineRealPlayCpuSeconds(files().fullHd, area));
      uhdLibrary.push_back(libraryDecode(files().uhd).cpuSeconds);
      uhdEngine.push_back(engineRealPlayCpuSeconds(files().uhd, area));
    }
  }
  state.counters["fhd_library_cpu_ms"] = median(fhdLibrary) * 1000;
  state.counters["fhd_engine_cpu_ms"] = median(fhdEngine) * 1000;
  state.counters["fhd_over_library"] = median(fhdEngine) / median(fhdLibrary);
  state.counters["uhd_library_cpu_ms"] = median(uhdLibrary) * 1000;
  state.counters["uhd_engine_cpu_ms"] = median(uhdEngine) * 1000;
  state.counters["uhd_over_library"] = median(uhdEngine) / median(uhdLibrary);
  state.counters["load_1min"] = benchfigures::loadAverage();
}
BENCHMARK(BM_EngineRealPlaybackCpu)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// How long `action` held the main thread: its own time, and the longest the run loop then went
// without a look in the second after it (what the action left to the loop, and the
// machine's own delays: the same figure without an action is the floor).
struct ActionHold {
  double call = 0;
  // The main thread's CPU time within the call: a long call with little of it was the machine's
  // other threads.
  double callCpu = 0;
  double afterwards = 0;
  // The main thread's CPU time within that longest gap: a long gap with little of it was spent
  // waiting (for a lock, or for the machine's other threads), not working.
  double afterwardsCpu = 0;
};

double mainThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

ActionHold mainThreadHoldOf(const std::function<void()>& action) {
  auto& loop = platform::RunLoop::main();
  ActionHold hold;
  const auto before = benchfigures::Clock::now();
  const double cpuAtCall = mainThreadCpuSeconds();
  action();
  hold.call = benchfigures::secondsSince(before);
  hold.callCpu = mainThreadCpuSeconds() - cpuAtCall;
  auto last = benchfigures::Clock::now();
  double lastCpu = mainThreadCpuSeconds();
  auto tick = loop.scheduleTimer(0.002, true, [&](platform::Timer&) {
    const double gap = benchfigures::secondsSince(last);
    const double cpu = mainThreadCpuSeconds();
    if (gap > hold.afterwards) hold.afterwards = gap, hold.afterwardsCpu = cpu - lastCpu;
    last = benchfigures::Clock::now();
    lastCpu = cpu;
  });
  loop.runUntil([] { return false; }, std::chrono::seconds(1));
  tick->invalidate();
  return hold;
}

// A figure of this process's memory from /proc, in megabytes ("VmRSS:", "VmHWM:").
double processMemoryMb(const char* field) {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, std::strlen(field)) == 0) kb = std::atof(line + std::strlen(field));
  }
  std::fclose(status);
  return kb / 1024;
}

// Starts the process's peak memory anew from what it holds now.
void resetPeakMemory() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

// A 6 s MP4 of `height` lines (16:9) with sound and a key frame a second, made once per run. One
// second of pictures is encoded and repeated six times without encoding again: an 8K encode of
// all six seconds took up to 20 minutes on two cores of a loaded machine, and the decoder's work per
// picture is the same either way. The sound is added over the whole length, so that the seconds
// join without a gap and each key frame sits at its whole second.
const fs::path& platformHoldFile(int height) {
  static std::map<int, fs::path> made;
  auto found = made.find(height);
  if (found != made.end()) return found->second;
  const std::string name = std::to_string(height) + "p-gop30";
  const fs::path second = files().folder / (name + "-1s.mp4");
  const fs::path file = files().folder / (name + ".mp4");
  run(kEncoder + "-f lavfi -i testsrc2=s=" + std::to_string(height * 16 / 9) + "x" + std::to_string(height) +
      ":r=30:d=1 -c:v libx264 -preset ultrafast -g 30 -pix_fmt yuv420p '" + second.string() + "'");
  run(kEncoder + "-stream_loop 5 -i '" + second.string() +
      "' -f lavfi -i sine=frequency=440:sample_rate=48000:duration=6 -c:v copy -c:a aac -ac 2 '" + file.string() + "'");
  return made.emplace(height, file).first->second;
}

// Names the largest and the 95th percentile of each action's call, of the main thread's CPU time
// in it, and of the longest run-loop gap in the second after it.
void reportHolds(benchmark::State& state, const std::string& name, const std::vector<ActionHold>& holds) {
  std::vector<double> call, callCpu, after, afterCpu;
  for (const auto& hold : holds) {
    call.push_back(hold.call);
    callCpu.push_back(hold.callCpu);
    after.push_back(hold.afterwards);
    afterCpu.push_back(hold.afterwardsCpu);
  }
  const auto figures = [&](const std::string& what, const std::vector<double>& values) {
    state.counters[name + what + "max_ms"] = *std::max_element(values.begin(), values.end()) * 1000;
    state.counters[name + what + "p95_ms"] = percentile(values, 0.95) * 1000;
  };
  figures("_call_", call);
  figures("_call_cpu_", callCpu);
  figures("_after_", after);
  figures("_after_cpu_", afterCpu);
}

void BM_MainThreadHoldOnPauseSeekClose(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const fs::path& file = platformHoldFile(height);
  const int rounds = height > 2160 ? 5 : 10;
  auto& loop = platform::RunLoop::main();
  std::vector<ActionHold> pause, resume, seek, close, stop, idle;
  double peakMb = 0;
  bool allShown = true;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      // Drawn into a picture view the size the player screen gives it, as the screen does.
      auto display = std::make_shared<DrawingDisplay>(platform::Rect(0, 0, 1280, 720));
      auto engine = MovieDecoder2::create();
      display->engine = engine.get();
      engine->setFilePath(file.string());
      engine->setDelegate(display);
      // Each action once pictures of the run before have come.
      const auto picturesCome = [&] {
        const std::size_t before = display->shown.size();
        return loop.runUntil([&] { return display->shown.size() > before + 3; }, std::chrono::seconds(60));
      };
      const double heldBefore = processMemoryMb("VmRSS:");
      resetPeakMemory();
      engine->play();
      allShown = picturesCome() && allShown;
      peakMb = std::max(peakMb, processMemoryMb("VmHWM:") - heldBefore);
      idle.push_back(mainThreadHoldOf([] {}));
      pause.push_back(mainThreadHoldOf([&] { engine->pause(); }));
      resume.push_back(mainThreadHoldOf([&] { engine->play(); }));
      allShown = picturesCome() && allShown;
      seek.push_back(mainThreadHoldOf([&] { engine->setCurrentPlaybackTime(round % 2 == 0 ? 3 : 1); }));
      allShown = picturesCome() && allShown;
      // The player screen's close: the engine goes on as sound only.
      close.push_back(mainThreadHoldOf([&] {
        engine->setCurrentMovieStream(-1);
        engine->restart();
      }));
      stop.push_back(mainThreadHoldOf([&] { engine->stop(); }));
      platform::FinishingDecoders::waitForAll();
    }
  }
  if (!allShown) {
    state.SkipWithError("the engine showed no picture within 60 s");
    return;
  }
  // What the engine took while it played: its read-ahead, its picture pool and its decoder (the
  // goal for any file is under 400 MB).
  state.counters["peak_memory_mb"] = peakMb;
  reportHolds(state, "floor_idle", idle);
  reportHolds(state, "pause", pause);
  reportHolds(state, "resume", resume);
  reportHolds(state, "seek", seek);
  reportHolds(state, "close", close);
  reportHolds(state, "stop", stop);
}
BENCHMARK(BM_MainThreadHoldOnPauseSeekClose)
    ->Arg(2160)
    ->Arg(4320)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_PlatformPlayerMainThreadHold(benchmark::State& state) {
  const int height = static_cast<int>(state.range(0));
  const fs::path& file = platformHoldFile(height);
  const int rounds = height > 2160 ? 5 : 10;
  auto& loop = platform::RunLoop::main();
  std::vector<ActionHold> pause, resume, seek, close, idle;
  bool allShown = true;
  for (auto _ : state) {
    for (int round = 0; round < rounds; ++round) {
      auto player = platform::MoviePlayerController::create(file.string());
      player->view()->setFrame(platform::Rect(0, 0, 1280, 720));
      // Each action once a picture of the run before is in the view (pictures are decoded).
      const auto pictureShown = [&] {
        return loop.runUntil([&] { return player->shownPictureTime().has_value(); }, std::chrono::seconds(60));
      };
      player->play();
      allShown = pictureShown() && allShown;
      idle.push_back(mainThreadHoldOf([] {}));
      pause.push_back(mainThreadHoldOf([&] { player->pause(); }));
      resume.push_back(mainThreadHoldOf([&] { player->play(); }));
      allShown = pictureShown() && allShown;
      seek.push_back(mainThreadHoldOf([&] { player->setCurrentPlaybackTime(round % 2 == 0 ? 3 : 1); }));
      allShown = pictureShown() && allShown;
      close.push_back(mainThreadHoldOf([&] { player->stop(); }));
      platform::FinishingDecoders::waitForAll();
    }
  }
  if (!allShown) {
    state.SkipWithError("the player showed no picture within 60 s");
    return;
  }
  reportHolds(state, "floor_idle", idle);
  reportHolds(state, "pause", pause);
  reportHolds(state, "resume", resume);
  reportHolds(state, "seek", seek);
  reportHolds(state, "close", close);
}
BENCHMARK(BM_PlatformPlayerMainThreadHold)
    ->Arg(2160)
    ->Arg(4320)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// The clip played through a display that makes its picture view on the first picture, as the
// player screen does.
// The longest time the main thread did not run its loop while `play` was called and the screen
// played for two seconds (or on until the first picture came), the most of its own CPU time within
// one such gap (a long gap with little of it is the machine's other work, not the main thread's),
// and the longest gap around the moment `firstPicture` first held.
struct MainThreadHold {
  double longest = 0;
  double longestBusy = 0;
  double aroundFirstPicture = 0;
  bool pictureCame = false;
};

MainThreadHold mainThreadHold(const std::function<void()>& play, const std::function<bool()>& firstPicture) {
  MainThreadHold hold;
  auto& loop = platform::RunLoop::main();
  auto last = benchfigures::Clock::now();
  double lastCpu = mainThreadCpuSeconds();
  bool pictureSeen = false;
  int looksSincePicture = -1;
  auto tick = loop.scheduleTimer(0.002, true, [&](platform::Timer&) {
    const auto now = benchfigures::Clock::now();
    const double cpu = mainThreadCpuSeconds();
    const double gap = std::chrono::duration<double>(now - last).count();
    hold.longest = std::max(hold.longest, gap);
    hold.longestBusy = std::max(hold.longestBusy, cpu - lastCpu);
    last = now;
    lastCpu = cpu;
    if (!pictureSeen && firstPicture()) pictureSeen = true, looksSincePicture = 0;
    // The first picture's arrival and what the screen does for it fall in the looks around it.
    if (looksSincePicture >= 0 && looksSincePicture++ < 10)
      hold.aroundFirstPicture = std::max(hold.aroundFirstPicture, gap);
  });
  last = benchfigures::Clock::now();
  lastCpu = mainThreadCpuSeconds();
  play();
  loop.runUntil([] { return false; }, std::chrono::seconds(2));
  // A first picture later than that (a busy machine) is waited for, with the looks after it.
  hold.pictureCame = loop.runUntil([&] { return looksSincePicture >= 10; }, std::chrono::seconds(60));
  tick->invalidate();
  return hold;
}

void BM_PlayerScreenMainThreadHold(benchmark::State& state) {
  const Files& made = files();
  MainThreadHold idle, engine, seekedEngine, platformPlayer;
  for (auto _ : state) {
    auto viewer = DocumentViewer::create();
    auto window = std::make_shared<platform::Window>();
    window->setRootViewController(viewer);
    window->makeKeyAndVisible();
    // The floor: the same two seconds with the screen shown and nothing played.
    idle = mainThreadHold([] {}, [] { return true; });
    engine = mainThreadHold([&] { viewer->playFile(made.withSound.string()); },
                            [&] { return viewer->yuvrgbGLView() != nullptr; });
    if (viewer->playerController()) viewer->playerController()->stop();
    // Again from 10 s on, past the moment at which the engine saves the file's preview, with a
    // new picture view: its first picture is the one the preview is made of.
    std::error_code ec;
    fs::remove(CommonUtils::previewFilename(made.withSound.string()), ec);
    viewer->fullscreenPressed();
    seekedEngine = mainThreadHold(
        [&] {
          viewer->playFile(made.withSound.string());
          viewer->playerController()->stop();
          if (auto* player = dynamic_cast<MovieDecoder2*>(viewer->playerController())) {
            player->setCurrentPlaybackTime(10);
            player->play();
          }
        },
        [&] { return viewer->yuvrgbGLView() != nullptr; });
    if (viewer->playerController()) viewer->playerController()->stop();
    platformPlayer = mainThreadHold([&] { viewer->playFile(made.withSoundMp4.string()); },
                                    [&] {
                                      auto* view = viewer->playerView();
                                      auto* movieView = dynamic_cast<platform::MoviePlayerView*>(view);
                                      return movieView && !movieView->picture().isEmpty();
                                    });
    if (viewer->playerController()) viewer->playerController()->stop();
    platform::FinishingDecoders::waitForAll();
  }
  if (!engine.pictureCame || !seekedEngine.pictureCame || !platformPlayer.pictureCame) {
    state.SkipWithError("a player showed no picture within 60 s");
    return;
  }
  const auto report = [&](const std::string& name, const MainThreadHold& hold) {
    state.counters[name + "_longest_hold_ms"] = hold.longest * 1000;
    state.counters[name + "_longest_busy_ms"] = hold.longestBusy * 1000;
  };
  report("floor_idle", idle);
  report("engine", engine);
  state.counters["engine_first_picture_hold_ms"] = engine.aroundFirstPicture * 1000;
  report("engine_from_10s", seekedEngine);
  state.counters["engine_from_10s_first_picture_hold_ms"] = seekedEngine.aroundFirstPicture * 1000;
  report("platform", platformPlayer);
  state.counters["platform_first_picture_hold_ms"] = platformPlayer.aroundFirstPicture * 1000;
}

void BM_FirstSecondWithAPictureView(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  auto& loop = platform::RunLoop::main();
  std::vector<double> offsets;
  double firstView = 0;
  double firstPicture = 0;
  for (auto _ : state) {
    auto display = std::make_shared<DrawingDisplay>(platform::Rect(0, 0, 1024, 576));
    auto engine = MovieDecoder2::create();
    display->engine = engine.get();
    engine->setFilePath(file.string());
    engine->setDelegate(display);
    const auto actionAt = platform::Clock::now();
    engine->play();
    const PhaseStart start = phaseStartingAt(*log, actionAt, 0);
    // However long the first picture takes on a busy machine (its own figure), the second after
    // it is what is measured.
    if (!loop.runUntil([&] { return !display->shown.empty(); }, std::chrono::seconds(60))) {
      engine->stop();
      state.SkipWithError("no picture within 60 s");
      return;
    }
    const auto firstAt = display->shown.front().at;
    firstPicture = platform::toSeconds(firstAt - actionAt);
    loop.runUntil([] { return false; }, platform::seconds(1.1) - (platform::Clock::now() - firstAt));
    engine->stop();
    firstView = display->firstViewSeconds;
    const auto& shown = display->shown;
    for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
      if (shown[i].at >= firstAt + platform::seconds(1)) break;
      offsets.push_back(shown[i + 1].previousPosition - log->playedBy(shown[i].at, sink->rate, start.firstPiece));
    }
  }
  std::vector<double> magnitudes;
  for (double o : offsets) magnitudes.push_back(std::fabs(o));
  state.counters["first_picture_ms"] = firstPicture * 1000;
  state.counters["first_view_ms"] = firstView * 1000;
  state.counters["first_second_pictures"] = static_cast<double>(offsets.size());
  state.counters["first_second_abs_offset_max_ms"] =
      magnitudes.empty() ? 0 : *std::max_element(magnitudes.begin(), magnitudes.end()) * 1000;
  reportOffsets(state, "first_second_", offsets);
}

}  // namespace
