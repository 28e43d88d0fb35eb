// The file manager's media engine (MovieDecoder2) on files made by the media library's encoder
// at the start of the run:
//
// - BM_VideoThreadVsLibraryDecode: the video thread's throughput on a 1080p H.264 file
//   (decoding, the copy into the picture pool, the hand-over to the display) beside the library
//   command's own decoding of the same file ("ffmpeg -benchmark ... -f null -", its real time)
//   in the same run. The display's clock is a manual one that the benchmark moves one picture
//   on whenever five pictures wait, so that the pictures never wait for their time and the
//   decoder never runs short (with fewer than four waiting it would skip work to catch up, and
//   the comparison would no longer be like for like; for the same reason the file has no
//   B-pictures, which the engine drops whenever fewer than two pictures wait, as at the start).
//   "vs_library" is the library's time over ours: 1.0 is as fast.
// - BM_PictureSoundOffset: 20 s of real-time playback of a 640x360 clip with sound through the
//   null audio output; each picture's time minus the time of the sound being played as it is
//   shown, median and 95th percentile of the absolute offset.
// - BM_MoviePlayerClockOffset: the platform movie player on the same clip: its clock (which
//   times its pictures) minus the sound heard, after the start, after a pause and resume, and
//   after a seek; median and 95th percentile of the absolute offset.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/audio/AudioSink.h"
#include "platform/audio/ClockPacedOutput.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MoviePlayerController.h"

namespace {

namespace fs = std::filesystem;
using namespace tandor;
using benchfigures::median;

constexpr int kRounds = 3;
constexpr double kPlaySeconds = 20;
constexpr long kWaitingToAdvance = 5;

void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

struct Files {
  fs::path folder;
  fs::path fullHd;
  fs::path withSound;
  Files() {
    std::string pattern = (fs::temp_directory_path() / "tandor-movie-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    fullHd = folder / "1080p.mkv";
    withSound = folder / "clip.mkv";
    const std::string encoder = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    run(encoder + "-f lavfi -i testsrc2=s=1920x1080:r=25:d=8 -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p '" +
        fullHd.string() + "'");
    run(encoder + "-f lavfi -i testsrc2=s=640x360:r=25:d=" + std::to_string(kPlaySeconds + 1) +
        " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + std::to_string(kPlaySeconds + 1) +
        " -c:v libx264 -preset veryfast -bf 0 -pix_fmt yuv420p -c:a pcm_s16le -ac 2 '" + withSound.string() + "'");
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

// The display side: draws nothing, and notes each picture as it comes with the time it came.
class TimingDisplay : public MoviePlayerDisplayProtocol {
 public:
  std::shared_ptr<YUVRGBGLView> getGLView() override {
    // The position is the time of the picture shown before this one.
    shown.push_back({platform::Clock::now(), engine->currentPlaybackTime()});
    return nullptr;
  }
  void playbackFinished(QMControlProtocol&) override { finished = true; }

  struct Shown {
    platform::TimePoint at;
    double previousPosition;
  };
  MovieDecoder2* engine = nullptr;
  std::vector<Shown> shown;
  bool finished = false;
};

// The library command's real decoding time for `file`, from its "-benchmark" report.
double libraryDecodeSeconds(const fs::path& file) {
  std::string command = "ffmpeg -nostdin -hide_banner -benchmark -i '" + file.string() + "' -f null - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return 0;
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  auto at = output.rfind("rtime=");
  return at == std::string::npos ? 0 : std::atof(output.c_str() + at + 6);
}

void BM_VideoThreadVsLibraryDecode(benchmark::State& state) {
  const auto& file = files().fullHd;
  std::vector<double> ours, library;
  long pictures = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      library.push_back(libraryDecodeSeconds(file));
      auto display = std::make_shared<TimingDisplay>();
      auto engine = MovieDecoder2::create();
      display->engine = engine.get();
      engine->setFilePath(file.string());
      engine->setDelegate(display);
      platform::ManualClock clock;
      const auto start = benchfigures::Clock::now();
      engine->play();
      while (!display->finished) {
        platform::RunLoop::main().runUntil(
            [&] { return display->finished || engine->picturesWaiting() >= kWaitingToAdvance; },
            std::chrono::milliseconds(5));
        clock.advanceSeconds(0.04);
      }
      ours.push_back(benchfigures::secondsSince(start));
      pictures = static_cast<long>(display->shown.size());
    }
  }
  state.counters["pictures"] = static_cast<double>(pictures);
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["library_ms"] = median(library) * 1000;
  state.counters["vs_library"] = median(library) / median(ours);
  state.counters["ours_fps"] = static_cast<double>(pictures) / median(ours);
}
BENCHMARK(BM_VideoThreadVsLibraryDecode)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The null output, noting when each piece of sound starts and how many frames it holds.
class SoundLog {
 public:
  void add(platform::TimePoint at, std::size_t frames) {
    std::lock_guard lock(mutex_);
    pieces_.push_back({at, frames});
  }
  // Seconds of sound played by `at`, counted from the piece `from` on.
  double playedBy(platform::TimePoint at, int rate, std::size_t from = 0) const {
    std::lock_guard lock(mutex_);
    double played = 0;
    for (std::size_t i = from; i < pieces_.size(); ++i) {
      const auto& piece = pieces_[i];
      if (piece.at > at) break;
      const double length = static_cast<double>(piece.frames) / rate;
      played += std::min(length, platform::toSeconds(at - piece.at));
    }
    return played;
  }
  bool empty() const {
    std::lock_guard lock(mutex_);
    return pieces_.empty();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return pieces_.size();
  }

 private:
  struct Piece {
    platform::TimePoint at;
    std::size_t frames;
  };
  mutable std::mutex mutex_;
  std::vector<Piece> pieces_;
};

class LoggingOutput : public platform::ClockPacedOutput {
 public:
  LoggingOutput(platform::PcmFormat format, std::shared_ptr<SoundLog> log)
      : ClockPacedOutput(format), log_(std::move(log)) {}

 protected:
  void record(std::span<const std::int16_t> samples) override {
    log_->add(platform::Clock::now(), samples.size() / static_cast<std::size_t>(format().channels));
  }

 private:
  std::shared_ptr<SoundLog> log_;
};

class LoggingSink : public platform::AudioSink {
 public:
  explicit LoggingSink(std::shared_ptr<SoundLog> log) : log_(std::move(log)) {}
  std::unique_ptr<platform::AudioOutput> openOutput(platform::PcmFormat wanted) override {
    rate = wanted.sampleRate;
    return std::make_unique<LoggingOutput>(wanted, log_);
  }
  int rate = 48000;

 private:
  std::shared_ptr<SoundLog> log_;
};

// The logging sink installed as the process's sink for as long as it lives.
struct InstalledSoundLog {
  InstalledSoundLog() { platform::AudioSink::setShared(sink); }
  ~InstalledSoundLog() { platform::AudioSink::setShared(previous); }
  std::shared_ptr<SoundLog> log = std::make_shared<SoundLog>();
  std::shared_ptr<LoggingSink> sink = std::make_shared<LoggingSink>(log);
  std::shared_ptr<platform::AudioSink> previous = platform::AudioSink::shared();
};

double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Names the median of the offsets and the 95th percentile of their magnitudes.
void reportOffsets(benchmark::State& state, const std::string& name, const std::vector<double>& offsets) {
  std::vector<double> magnitudes;
  for (double o : offsets) magnitudes.push_back(std::fabs(o));
  state.counters[name + "offset_median_ms"] = median(offsets) * 1000;
  state.counters[name + "abs_offset_median_ms"] = median(magnitudes) * 1000;
  state.counters[name + "abs_offset_p95_ms"] = percentile(magnitudes, 0.95) * 1000;
}

void BM_PictureSoundOffset(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  std::vector<double> offsets;
  for (auto _ : state) {
    auto display = std::make_shared<TimingDisplay>();
    auto engine = MovieDecoder2::create();
    display->engine = engine.get();
    engine->setFilePath(file.string());
    engine->setDelegate(display);
    engine->play();
    platform::RunLoop::main().runUntil([&] { return display->finished; },
                                       platform::seconds(kPlaySeconds + 10));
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

void BM_MoviePlayerClockOffset(benchmark::State& state) {
  const auto& file = files().withSound;
  InstalledSoundLog installed;
  const auto& log = installed.log;
  const auto& sink = installed.sink;
  auto& loop = platform::RunLoop::main();
  // The platform player's clock (which times its pictures) minus the sound heard, sampled every
  // 20 ms for 2 s after a second of settling, from where the phase's sound began.
  auto phase = [&](platform::MoviePlayerController& player, double from) {
    const std::size_t firstPiece = log->size();
    loop.runUntil([] { return false; }, platform::seconds(1));
    std::vector<double> offsets;
    for (int i = 0; i < 100; ++i) {
      loop.runUntil([] { return false; }, platform::seconds(0.02));
      if (log->size() == firstPiece) continue;
      const double heard = from + log->playedBy(platform::Clock::now(), sink->rate, firstPiece);
      offsets.push_back(player.currentPlaybackTime() - heard);
    }
    return offsets;
  };
  std::vector<double> start, paused, sought;
  for (auto _ : state) {
    auto player = platform::MoviePlayerController::create(file.string());
    player->play();
    start = phase(*player, 0);
    player->pause();
    const double pausedAt = player->currentPlaybackTime();
    loop.runUntil([] { return false; }, platform::seconds(0.3));
    player->play();
    paused = phase(*player, pausedAt);
    player->setCurrentPlaybackTime(kPlaySeconds / 2);
    sought = phase(*player, kPlaySeconds / 2);
    player->stop();
  }
  reportOffsets(state, "start_", start);
  reportOffsets(state, "after_pause_", paused);
  reportOffsets(state, "after_seek_", sought);
}
BENCHMARK(BM_MoviePlayerClockOffset)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
