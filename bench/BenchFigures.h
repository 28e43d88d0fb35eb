#pragma once
// What the benchmarks share: medians of wall-clock samples, and the floors that later
// benchmarks of the same program compare themselves with. A ratio counter `vs_<floor>` is the
// floor's time over the measured time, so 1.0 means as fast as the floor and less is slower.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchfigures {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

// The machine's load over the last minute, stated beside figures that a busy machine changes.
inline double loadAverage() {
  double load = 0;
  if (std::FILE* file = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(file, "%lf", &load) != 1) load = 0;
    std::fclose(file);
  }
  return load;
}

// Median seconds of the floors measured so far in this run, by name ("library", "minimal_gl"...).
inline std::map<std::string, double>& floors() {
  static std::map<std::string, double> measured;
  return measured;
}

// Sets `vs_<floor>` from the floor's median seconds and the measured median seconds of the
// same work; nothing when the floor has not run (filtered out, or skipped).
inline void compareWithFloor(benchmark::State& state, const std::string& floor, double seconds) {
  auto found = floors().find(floor);
  if (found == floors().end() || seconds <= 0) return;
  state.counters["vs_" + floor] = found->second / seconds;
  state.counters[floor + "_ms"] = found->second * 1000;
}

}  // namespace benchfigures
