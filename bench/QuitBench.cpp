// How soon the program ends after a quit signal sent during its start: `tandor` with a saved
// history of 60,000 entries (longer than the store keeps: read behind the main thread), SIGTERM
// 0.1, 1 and 3 s after it holds its quit signals, and the wall time from the signal to its end.
// The promise is 1 s at any moment: the median and the worst of the passes are given; the floor
// beside them is the same quit of a home with no saved history. A second bench sends the quit
// during the first 3 s of the program in its window on a virtual X display of the bench's own.
#include <benchmark/benchmark.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchFigures.h"
#include "bench/OwnDisplay.h"
#include "platform/foundation/KeyedArchive.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TempHome.h"

namespace {

void writeLongHistory(const std::filesystem::path& documents) {
  std::filesystem::create_directories(documents);
  platform::Dictionary history;
  for (int i = 0; i < 60000; ++i) {
    std::string url = "http://history.example/" + std::to_string(i);
    history[url] = platform::Value(platform::Dictionary{
        {"$class", "WebLocationObject"}, {"url", url}, {"title", "Visited"}, {"frequency", i % 1000}});
  }
  platform::KeyedArchiver::archiveRootObjectToFile(
      platform::Value(platform::Dictionary{{"history", platform::Value(std::move(history))}}),
      documents / "history.plist");
}

// Whether process `pid` blocks or catches SIGTERM: the program has begun.
bool holdsQuit(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if ((line.starts_with("SigBlk:") || line.starts_with("SigCgt:")) &&
        (std::stoull(line.substr(7), nullptr, 16) & (1ull << (SIGTERM - 1)))) {
      return true;
    }
  }
  return false;
}

// Seconds from a SIGTERM sent `after` seconds into the run to the program's end; negative when it
// did not start or end. On `display` the program runs in its window.
double quitSeconds(const std::filesystem::path& home, bool longHistory, double after, const std::string& display = {}) {
  std::filesystem::remove_all(home / "app");
  if (longHistory) writeLongHistory(home / "app" / "Documents");
  std::vector<std::string> command{TANDOR_PROGRAM, "--home", (home / "app").string(), "--for", "600"};
  std::map<std::string, std::string> environment;
  if (!display.empty()) {
    command.push_back("--window");
    environment["DISPLAY"] = display;
  }
  testsupport::ChildProcess program(command, environment, home / "program.log");
  auto deadline = benchfigures::Clock::now() + std::chrono::seconds(30);
  while (!holdsQuit(program.pid()) && benchfigures::Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(after));
  auto sent = benchfigures::Clock::now();
  program.signal(SIGTERM);
  if (!program.waitForExit(60)) return -1;
  return benchfigures::secondsSince(sent);
}

void BM_QuitDuringStart(benchmark::State& state) {
  const double after = static_cast<double>(state.range(0)) / 10;
  testsupport::TempHome home;
  std::vector<double> quits, floors;
  for (auto _ : state) {
    quits.push_back(quitSeconds(home.path(), true, after));
    floors.push_back(quitSeconds(home.path(), false, after));
  }
  double quit = benchfigures::median(quits), floor = benchfigures::median(floors);
  state.counters["quit_seconds"] = quit;
  state.counters["worst_quit_seconds"] = *std::max_element(quits.begin(), quits.end());
  state.counters["no_history_quit_seconds"] = floor;
  if (floor > 0) state.counters["vs_no_history"] = quit / floor;
  state.counters["load_1min"] = benchfigures::loadAverage();
}
BENCHMARK(BM_QuitDuringStart)->Arg(1)->Arg(10)->Arg(30)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

// The same quit in the window, sent 0.1 to 3 s after the start, while the window's libraries
// load, the window opens, its first picture is drawn and the first page loads; the 60,000-entry
// history.
void BM_QuitWhileTheWindowOpens(benchmark::State& state) {
  const double after = static_cast<double>(state.range(0)) / 10;
  benchfigures::OwnDisplay display;
  if (display.name().empty()) return state.SkipWithError("no virtual X display (Xvfb) could start");
  testsupport::TempHome home;
  std::vector<double> quits;
  for (auto _ : state) quits.push_back(quitSeconds(home.path(), true, after, display.name()));
  state.counters["quit_seconds"] = benchfigures::median(quits);
  state.counters["worst_quit_seconds"] = *std::max_element(quits.begin(), quits.end());
  state.counters["load_1min"] = benchfigures::loadAverage();
}
BENCHMARK(BM_QuitWhileTheWindowOpens)
    ->Arg(1)
    ->Arg(3)
    ->Arg(6)
    ->Arg(10)
    ->Arg(20)
    ->Arg(30)
    ->Iterations(8)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
