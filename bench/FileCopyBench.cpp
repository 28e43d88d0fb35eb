// A file list's copy of a large file, which runs off the main thread: how long it takes against
// "cp" of the same file ("vs_cp": cp's time over ours, 1.0 as fast), how late the main run loop's
// 5 ms timer ran at worst meanwhile ("main_loop_longest_gap_ms": the window's redraws and input
// wait no longer than that), and how long a quit waits for a copy under way ("stop_ms": the
// copies' owner destroyed mid-copy, which stops it between two blocks and removes the partial copy).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "files/providers/BackgroundCopies.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"

namespace {

namespace fs = std::filesystem;
using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;
using namespace tandor;

constexpr std::size_t kFileSize = 512u << 20;
constexpr int kRounds = 3;
constexpr auto kTick = std::chrono::milliseconds(5);

// The file to copy, written once (real blocks, not a sparse file), in a folder of its own.
struct Fixture {
  fs::path folder;
  fs::path source;
  Fixture() {
    std::string pattern = (fs::temp_directory_path() / "tandor-copy-bench.XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    source = folder / "large.bin";
    std::ofstream out(source, std::ios::binary);
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131) & 0xff);
    for (std::size_t written = 0; written < kFileSize; written += block.size()) out.write(block.data(), block.size());
  }
  ~Fixture() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path target() const { return folder / "copy.bin"; }
  void clear() const {
    std::error_code ec;
    fs::remove(target(), ec);
  }
};

Fixture& fixture() {
  static Fixture made;
  return made;
}

// Runs the main run loop with a 5 ms timer until `done`; answers the longest gap between ticks.
double longestGapWhile(const std::function<bool()>& done) {
  auto last = Clock::now();
  double longest = 0;
  platform::TimerHandle tick;
  tick.start(kTick, true, [&] {
    auto now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - last).count());
    last = now;
  });
  platform::RunLoop::main().runUntil(done, std::chrono::minutes(10));
  longest = std::max(longest, secondsSince(last));
  return longest;
}

void BM_CopyOffTheMainThread(benchmark::State& state) {
  const Fixture& files = fixture();
  std::vector<double> ours, cp, gaps;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      files.clear();
      auto start = Clock::now();
      if (std::system(("cp '" + files.source.string() + "' '" + files.target().string() + "'").c_str()) != 0) {
        state.SkipWithError("cp failed");
        return;
      }
      cp.push_back(secondsSince(start));
      files.clear();

      auto copies = BackgroundCopies::create();
      bool ended = false;
      std::error_code error;
      start = Clock::now();
      copies->start({files.source, files.target()}, [&](std::error_code e) {
        error = e;
        ended = true;
      });
      gaps.push_back(longestGapWhile([&] { return ended; }));
      ours.push_back(secondsSince(start));
      if (error) {
        state.SkipWithError(("copy failed: " + error.message()).c_str());
        return;
      }
    }
  }
  files.clear();
  state.counters["ours_ms"] = median(ours) * 1000;
  state.counters["cp_ms"] = median(cp) * 1000;
  state.counters["vs_cp"] = median(cp) / median(ours);
  state.counters["main_loop_longest_gap_ms"] = *std::max_element(gaps.begin(), gaps.end()) * 1000;
}
BENCHMARK(BM_CopyOffTheMainThread)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The copy's hidden file beside its destination holds some of its bytes.
bool copyUnderWay(const Fixture& files) {
  std::error_code ec;
  for (fs::directory_iterator it(files.folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->path().filename().string().starts_with(".copy.bin.copy-") && it->file_size(sizeError) > 0) return true;
  }
  return false;
}

void BM_QuitDuringACopy(benchmark::State& state) {
  const Fixture& files = fixture();
  std::vector<double> stops;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      files.clear();
      auto copies = BackgroundCopies::create();
      copies->start({files.source, files.target()}, {});
      // Once the copy is under way, the program quits.
      platform::RunLoop::main().runUntil([&] { return copyUnderWay(files); }, std::chrono::minutes(1));
      auto start = Clock::now();
      copies.reset();
      stops.push_back(secondsSince(start));
      if (std::distance(fs::directory_iterator(files.folder), fs::directory_iterator()) != 1) {
        state.SkipWithError("the stopped copy left a file behind");
      }
    }
  }
  files.clear();
  state.counters["stop_ms"] = median(stops) * 1000;
  state.counters["stop_longest_ms"] = *std::max_element(stops.begin(), stops.end()) * 1000;
}
BENCHMARK(BM_QuitDuringACopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
