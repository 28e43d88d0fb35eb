#pragma once
// What the movie benchmarks share: a null sound output that notes when each piece of sound was
// heard, installed as the process's sink; the engine set to play into a timing display; the
// offsets of pictures from the sound as percentiles; and the library command's own decoding.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/audio/AudioSink.h"
#include "platform/foundation/Clock.h"
#include "tests/media/engine/TimingDisplay.h"

namespace moviebench {

// The library command's decoding of `file` (of its first `seconds`, when given): its real time
// and its CPU time (user and system), from its "-benchmark" report; zeros when it gave none.
struct LibraryDecode {
  double realSeconds = 0;
  double cpuSeconds = 0;
};

inline LibraryDecode libraryDecode(const std::filesystem::path& file, double seconds = 0) {
  const std::string limit = seconds > 0 ? "-t " + std::to_string(seconds) + " " : "";
  const std::string command =
      "ffmpeg -nostdin -hide_banner -benchmark " + limit + "-i '" + file.string() + "' -f null - 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  ::pclose(pipe);
  auto figure = [&](const char* name) {
    auto at = output.rfind(name);
    return at == std::string::npos ? 0.0 : std::atof(output.c_str() + at + std::strlen(name));
  };
  return {figure("rtime="), figure("utime=") + figure("stime=")};
}

// A new engine set to play `file` into a new timing display (not started yet).
struct TimedEngine {
  explicit TimedEngine(const std::filesystem::path& file)
      : display(std::make_shared<mediatest::TimingDisplay>()), engine(tandor::MovieDecoder2::create()) {
    display->engine = engine.get();
    engine->setFilePath(file.string());
    engine->setDelegate(display);
  }
  std::shared_ptr<mediatest::TimingDisplay> display;
  std::shared_ptr<tandor::MovieDecoder2> engine;
};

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
  // The last piece was cut off at `at` (a pause): only what played by then was heard.
  void cutLastAt(platform::TimePoint at, int rate) {
    std::lock_guard lock(mutex_);
    if (pieces_.empty()) return;
    auto& last = pieces_.back();
    const double heard = std::max(0.0, platform::toSeconds(at - last.at)) * rate;
    last.frames = std::min(last.frames, static_cast<std::size_t>(heard));
    // A loud sound noted in the part cut off was never heard.
    while (!loudStarts_.empty() && loudStarts_.back() > at) loudStarts_.pop_back();
    lastLoud_.reset();
  }
  // Notes when a loud sound began in a piece heard from `at` (16-bit, `channels` interleaved):
  // a sample above a third of full scale after a tenth of a second without one.
  void noteLoudStarts(platform::TimePoint at, std::span<const std::int16_t> samples, int channels, int rate) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels)) {
      if (std::abs(static_cast<int>(samples[i])) < 32768 / 3) continue;
      const auto when = at + platform::seconds(static_cast<double>(i / static_cast<std::size_t>(channels)) / rate);
      if (!lastLoud_ || when - *lastLoud_ > platform::seconds(0.1)) loudStarts_.push_back(when);
      lastLoud_ = when;
    }
  }
  // When each loud sound began, in order.
  std::vector<platform::TimePoint> loudStarts() const {
    std::lock_guard lock(mutex_);
    return loudStarts_;
  }
  // An output opened or resumed after a stop: the next piece begins a new run of sound.
  void markRunStart() {
    std::lock_guard lock(mutex_);
    runStarts_.push_back({platform::Clock::now(), pieces_.size()});
  }
  // The first piece of the first run that started at `at` or later (the next piece when none has).
  std::size_t firstPieceOfRunAfter(platform::TimePoint at) const {
    std::lock_guard lock(mutex_);
    for (const auto& start : runStarts_) {
      if (start.at >= at) return start.piece;
    }
    return pieces_.size();
  }
  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return pieces_.size();
  }
  // When piece `index` started to be heard; nullopt while there is none.
  std::optional<platform::TimePoint> startOf(std::size_t index) const {
    std::lock_guard lock(mutex_);
    if (index >= pieces_.size()) return std::nullopt;
    return pieces_[index].at;
  }

 private:
  struct Piece {
    platform::TimePoint at;
    std::size_t frames;
  };
  struct RunStart {
    platform::TimePoint at;
    std::size_t piece;
  };
  mutable std::mutex mutex_;
  std::vector<Piece> pieces_;
  std::vector<RunStart> runStarts_;
  std::optional<platform::TimePoint> lastLoud_;
  std::vector<platform::TimePoint> loudStarts_;
};

// The output of a sound device on the real clock: each piece is heard from when the one before
// it ends, as a device's buffer keeps the sound going while the next piece is handed in (from
// when it comes after a stop or a dry spell), and noted with that time. stall() makes the device
// hear nothing for a while, as a busy device does; the sound then goes on from there.
class LoggingOutput : public platform::AudioOutput {
 public:
  LoggingOutput(platform::PcmFormat format, std::shared_ptr<SoundLog> log, std::shared_ptr<std::atomic<double>> stall)
      : format_(format), log_(std::move(log)), stall_(std::move(stall)) {
    log_->markRunStart();
  }
  platform::PcmFormat format() const override { return format_; }
  bool play(std::span<const std::int16_t> samples) override {
    std::unique_lock lock(mutex_);
    if (interrupted_) return false;
    const auto now = platform::Clock::now();
    auto start = playedUntil_.value_or(now);
    if (const double stall = stall_->exchange(0); stall > 0) start = now + platform::seconds(stall);
    const auto frames = samples.size() / static_cast<std::size_t>(format_.channels);
    log_->add(start, frames);
    log_->noteLoudStarts(start, samples, format_.channels, format_.sampleRate);
    playedUntil_ = start + platform::seconds(static_cast<double>(frames) / format_.sampleRate);
    changed_.wait_until(lock, *playedUntil_, [&] { return interrupted_; });
    return !interrupted_;
  }
  void interrupt() override {
    std::lock_guard lock(mutex_);
    if (playedUntil_) log_->cutLastAt(platform::Clock::now(), format_.sampleRate);
    interrupted_ = true;
    playedUntil_.reset();
    changed_.notify_all();
  }
  void resume() override {
    std::lock_guard lock(mutex_);
    interrupted_ = false;
    log_->markRunStart();
  }
  void ranDry() override {
    std::lock_guard lock(mutex_);
    playedUntil_.reset();
  }

 private:
  platform::PcmFormat format_;
  std::shared_ptr<SoundLog> log_;
  std::shared_ptr<std::atomic<double>> stall_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  std::optional<platform::TimePoint> playedUntil_;
};

class LoggingSink : public platform::AudioSink {
 public:
  explicit LoggingSink(std::shared_ptr<SoundLog> log) : log_(std::move(log)) {}
  std::unique_ptr<platform::AudioOutput> openOutput(platform::PcmFormat wanted) override {
    rate = wanted.sampleRate;
    return std::make_unique<LoggingOutput>(wanted, log_, stall_);
  }
  // The device hears nothing for `seconds` from its next piece on.
  void stall(double seconds) { stall_->store(seconds); }
  int rate = 48000;

 private:
  std::shared_ptr<SoundLog> log_;
  std::shared_ptr<std::atomic<double>> stall_ = std::make_shared<std::atomic<double>>(0);
};

// The logging sink installed as the process's sink for as long as it lives.
struct InstalledSoundLog {
  InstalledSoundLog() { platform::AudioSink::setShared(sink); }
  ~InstalledSoundLog() { platform::AudioSink::setShared(previous); }
  std::shared_ptr<SoundLog> log = std::make_shared<SoundLog>();
  std::shared_ptr<LoggingSink> sink = std::make_shared<LoggingSink>(log);
  std::shared_ptr<platform::AudioSink> previous = platform::AudioSink::shared();
};

inline double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// Names the median of the offsets and the 95th percentile of their magnitudes.
inline void reportOffsets(benchmark::State& state, const std::string& name, const std::vector<double>& offsets) {
  std::vector<double> magnitudes;
  for (double o : offsets) magnitudes.push_back(std::fabs(o));
  state.counters[name + "offset_median_ms"] = benchfigures::median(offsets) * 1000;
  state.counters[name + "abs_offset_median_ms"] = benchfigures::median(magnitudes) * 1000;
  state.counters[name + "abs_offset_p95_ms"] = percentile(magnitudes, 0.95) * 1000;
}

// The offset furthest from zero, in milliseconds: the round whose picture was furthest from its sound.
inline double furthestMs(const std::vector<double>& offsets) {
  return *std::max_element(offsets.begin(), offsets.end(), [](double a, double b) {
    return std::fabs(a) < std::fabs(b);
  }) * 1000;
}

}  // namespace moviebench
