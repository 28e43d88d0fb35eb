// The two movie players on a 4K file (3840x2160, 30 pictures a second, H.264 with AAC sound),
// made by the media library's encoder at the start of the run: the platform player plays it as
// MP4, the engine the same streams as MKV, each from the start for kPlaySeconds through the null
// sound output, one after the other in each round. Per player ("engine_", "platform_"):
// - "sound_per_wall": seconds of sound heard per wall second from the first sound on (1.0 keeps
//   up with the sound; less is sound that stalled);
// - "offset_..." (see reportOffsets): each picture's time minus the sound heard as it came into
//   view, from the first picture on (the goal is under 20 ms); "first_offset_ms" that of the
//   first picture, the furthest of the rounds;
// - "dropped": the pictures between the first and the last shown that never came into view;
// - "longest_gap_ms": the longest the main thread went without running its loop (the goal is one
//   frame, 16 ms);
// - "cpu_per_wall": the process's CPU seconds per wall second of the play;
// - "vs_library_cpu": the library command's CPU seconds decoding the same kPlaySeconds of the
//   file ("-f null", measured in the same round: "library_cpu_per_second") over that figure
//   (1.0 is as cheap as decoding alone; the players also convert, scale and play the sound).
// BM_FourKNewRuns: each player plays the same file for kPlaySeconds and starts a new decoding run
// every kRunSeconds where it is, as a seek or a resume does (the platform player a seek, the
// engine a restart): per player "cpu_per_wall" and "vs_library_cpu" as above, and the pictures
// shown ("pictures"), so that the CPU is for as much work; and of the video decoder's picture
// buffers, how many were made fresh ("fresh_buffers") beside the most out at once ("most_out":
// more fresh ones were made while others were idle, beyond the bound of those kept).
// "platform_vs_engine_sound" is the platform player's sound rate over the engine's (1.0 keeps up
// as well), and "load_1min" the machine's load average as the run ended. Run it on two pinned
// cores ("taskset -c 6,7") to see a small machine.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/MoviePlaying.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"

namespace {

namespace fs = std::filesystem;
using namespace moviebench;

constexpr int kRounds = 3;
constexpr double kPlaySeconds = 6;
constexpr double kFileSeconds = 8;
constexpr double kPicturesPerSecond = 30;
// How often the bench looks at what the player shows.
constexpr double kLookInterval = 0.001;

struct Files {
  fs::path folder, mp4, mkv;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "tandor-keep-up-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    mp4 = folder / "2160p.mp4";
    mkv = folder / "2160p.mkv";
    const std::string encoder = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string seconds = std::to_string(kFileSeconds);
    run(encoder + "-f lavfi -i testsrc2=s=3840x2160:r=30:d=" + seconds +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + seconds +
        " -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -ac 2 '" + mp4.string() + "'");
    run(encoder + "-i '" + mp4.string() + "' -c copy '" + mkv.string() + "'");
  }
  ~Files() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  static void run(const std::string& command) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  }
};

// Made once, for both benchmarks.
const Files& madeFiles() {
  static const Files made;
  return made;
}

// A picture as it came into view: when, and its time in the movie.
struct Shown {
  platform::TimePoint at;
  double time;
};

// What one player did in one play.
struct Play {
  double soundPerWall = 0;
  std::vector<double> offsets;
  double dropped = 0;
  double longestGap = 0;
  // The process's CPU seconds (all threads) per wall second of the play.
  double cpuPerWall = 0;
};

// Fills `play` from the pictures shown and the sound heard by `end`.
void measure(Play& play, const std::vector<Shown>& shown, const SoundLog& log, int rate, platform::TimePoint end) {
  if (const auto soundAt = log.startOf(0)) {
    play.soundPerWall = log.playedBy(end, rate) / platform::toSeconds(end - *soundAt);
  }
  // The sound's first piece is the file's time 0 (the sound stream starts there, without a gap).
  for (const auto& picture : shown) play.offsets.push_back(picture.time - log.playedBy(picture.at, rate));
  if (shown.size() > 1) {
    const double span = std::lround((shown.back().time - shown.front().time) * kPicturesPerSecond) + 1.0;
    play.dropped = span - static_cast<double>(shown.size());
  }
}

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the main loop for kPlaySeconds after `start`, calling `look` every kLookInterval; notes
// in `play` the longest gap between two looks and the CPU time taken.
void playFor(Play& play, const std::function<void()>& start, const std::function<void()>& look) {
  auto& loop = platform::RunLoop::main();
  const double cpuBefore = processCpuSeconds();
  double longestGap = 0;
  auto last = platform::Clock::now();
  auto timer = loop.scheduleTimer(kLookInterval, true, [&](platform::Timer&) {
    const auto now = platform::Clock::now();
    longestGap = std::max(longestGap, platform::toSeconds(now - last));
    last = now;
    look();
  });
  start();
  loop.runUntil([] { return false; }, platform::seconds(kPlaySeconds));
  timer->invalidate();
  play.longestGap = longestGap;
  play.cpuPerWall = (processCpuSeconds() - cpuBefore) / kPlaySeconds;
}

Play playEngine(const fs::path& file) {
  InstalledSoundLog installed;
  TimedEngine timed(file);
  Play play;
  playFor(
      play, [&] { timed.engine->play(); }, [] {});
  const auto end = platform::Clock::now();
  // The display notes, as each picture comes, the position then: the time of the one before.
  const auto& noted = timed.display->shown;
  std::vector<Shown> shown;
  for (std::size_t i = 0; i + 1 < noted.size(); ++i) shown.push_back({noted[i].at, noted[i + 1].previousPosition});
  measure(play, shown, *installed.log, installed.sink->rate, end);
  timed.engine->stop();
  // Its threads end before the next play starts, so that the plays do not share the cores.
  platform::FinishingDecoders::waitForAll();
  return play;
}

Play playPlatform(const fs::path& file) {
  InstalledSoundLog installed;
  auto player = platform::MoviePlayerController::create(file.string());
  // The size the player screen gives the view in a window.
  player->view()->setFrame(platform::Rect(0, 0, 1280, 720));
  Play play;
  std::vector<Shown> shown;
  playFor(
      play, [&] { player->play(); },
      [&] {
        const auto time = player->shownPictureTime();
        if (time && (shown.empty() || shown.back().time != *time)) shown.push_back({platform::Clock::now(), *time});
      });
  measure(play, shown, *installed.log, installed.sink->rate, platform::Clock::now());
  player->stop();
  platform::FinishingDecoders::waitForAll();
  return play;
}

void report(benchmark::State& state, const std::string& name, const std::vector<Play>& plays) {
  std::vector<double> rates, dropped, offsets, cpu;
  double longestGap = 0, firstOffset = 0;
  for (const auto& play : plays) {
    rates.push_back(play.soundPerWall);
    dropped.push_back(play.dropped);
    cpu.push_back(play.cpuPerWall);
    offsets.insert(offsets.end(), play.offsets.begin(), play.offsets.end());
    longestGap = std::max(longestGap, play.longestGap);
    if (!play.offsets.empty() && std::fabs(play.offsets.front()) >= std::fabs(firstOffset))
      firstOffset = play.offsets.front();
  }
  state.counters[name + "first_offset_ms"] = firstOffset * 1000;
  state.counters[name + "sound_per_wall"] = benchfigures::median(rates);
  state.counters[name + "dropped"] = benchfigures::median(dropped);
  state.counters[name + "cpu_per_wall"] = benchfigures::median(cpu);
  state.counters[name + "longest_gap_ms"] = longestGap * 1000;
  reportOffsets(state, name, offsets);
}

void BM_FourKPlayback(benchmark::State& state) {
  const Files& files = madeFiles();
  std::vector<Play> engine, platformPlayer;
  std::vector<double> library;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      library.push_back(libraryDecode(files.mp4, kPlaySeconds).cpuSeconds / kPlaySeconds);
      engine.push_back(playEngine(files.mkv));
      platformPlayer.push_back(playPlatform(files.mp4));
    }
  }
  report(state, "engine_", engine);
  report(state, "platform_", platformPlayer);
  const double libraryCpu = benchfigures::median(library);
  state.counters["library_cpu_per_second"] = libraryCpu;
  for (const char* name : {"engine_", "platform_"}) {
    const double cpu = state.counters[std::string(name) + "cpu_per_wall"];
    if (cpu > 0 && libraryCpu > 0) state.counters[std::string(name) + "vs_library_cpu"] = libraryCpu / cpu;
  }
  const double engineRate = state.counters["engine_sound_per_wall"];
  if (engineRate > 0)
    state.counters["platform_vs_engine_sound"] = state.counters["platform_sound_per_wall"] / engineRate;
  state.counters["load_1min"] = benchfigures::loadAverage();
}
BENCHMARK(BM_FourKPlayback)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

constexpr double kRunSeconds = 1;

// The process's CPU seconds per wall second over kPlaySeconds from `start`, calling `newRun`
// every kRunSeconds.
double cpuWithNewRuns(const std::function<void()>& start, const std::function<void()>& newRun) {
  auto& loop = platform::RunLoop::main();
  const double cpuBefore = processCpuSeconds();
  start();
  for (double played = kRunSeconds; played < kPlaySeconds; played += kRunSeconds) {
    loop.runUntil([] { return false; }, platform::seconds(kRunSeconds));
    newRun();
  }
  loop.runUntil([] { return false; }, platform::seconds(kRunSeconds));
  return (processCpuSeconds() - cpuBefore) / kPlaySeconds;
}

void BM_FourKNewRuns(benchmark::State& state) {
  const Files& files = madeFiles();
  std::vector<double> library, engineCpu, platformCpu, enginePictures, platformPictures;
  std::vector<platform::DecoderPictureBuffers::Counts> engineBuffers, platformBuffers;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      library.push_back(libraryDecode(files.mp4, kPlaySeconds).cpuSeconds / kPlaySeconds);
      {
        InstalledSoundLog installed;
        TimedEngine timed(files.mkv);
        engineCpu.push_back(cpuWithNewRuns([&] { timed.engine->play(); }, [&] { timed.engine->restart(); }));
        enginePictures.push_back(static_cast<double>(timed.display->shown.size()));
        engineBuffers.push_back(timed.engine->pictureBuffers().counts());
        timed.engine->stop();
        platform::FinishingDecoders::waitForAll();
      }
      {
        InstalledSoundLog installed;
        auto player = platform::MoviePlayerController::create(files.mp4.string());
        player->view()->setFrame(platform::Rect(0, 0, 1280, 720));
        double shown = 0;
        std::optional<double> last;
        auto& loop = platform::RunLoop::main();
        auto timer = loop.scheduleTimer(kLookInterval, true, [&](platform::Timer&) {
          const auto time = player->shownPictureTime();
          if (time && time != last) ++shown, last = time;
        });
        platformCpu.push_back(cpuWithNewRuns([&] { player->play(); },
                                             [&] { player->setCurrentPlaybackTime(player->currentPlaybackTime()); }));
        timer->invalidate();
        platformPictures.push_back(shown);
        platformBuffers.push_back(player->pictureBuffers().counts());
        player->stop();
        platform::FinishingDecoders::waitForAll();
      }
    }
  }
  const double libraryCpu = benchfigures::median(library);
  state.counters["library_cpu_per_second"] = libraryCpu;
  const auto report = [&](const std::string& name, const std::vector<double>& cpu, const std::vector<double>& pictures,
                          const std::vector<platform::DecoderPictureBuffers::Counts>& buffers) {
    state.counters[name + "cpu_per_wall"] = benchfigures::median(cpu);
    state.counters[name + "pictures"] = benchfigures::median(pictures);
    std::vector<double> fresh, mostOut;
    for (const auto& counts : buffers) {
      fresh.push_back(static_cast<double>(counts.allocated));
      mostOut.push_back(static_cast<double>(counts.mostOut));
    }
    state.counters[name + "fresh_buffers"] = benchfigures::median(fresh);
    state.counters[name + "most_out"] = benchfigures::median(mostOut);
    if (benchfigures::median(cpu) > 0) state.counters[name + "vs_library_cpu"] = libraryCpu / benchfigures::median(cpu);
  };
  report("engine_", engineCpu, enginePictures, engineBuffers);
  report("platform_", platformCpu, platformPictures, platformBuffers);
  state.counters["load_1min"] = benchfigures::loadAverage();
}
BENCHMARK(BM_FourKNewRuns)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
