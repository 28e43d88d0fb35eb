// How soon the program ends after SIGTERM sent in the middle of each hostile server's flood
// (tests/peers/HostileFloods.h, either engine), and after a server filled the cookie store and
// went quiet: `tandor` runs a session against the server, the flood goes on for 3 s, then the
// signal; the figure "quit_seconds" is the wall time from the signal to the program's last line
// ("stopped cleanly"), the median of the passes. The promise is 1 s on a busy machine: each case
// states the machine's load ("load_1min") as it ended, and runs as pinned as the bench is
// (`taskset -c 0,1 bench_HostileQuitBench` for two cores).
#include <benchmark/benchmark.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "bench/BenchFigures.h"
#include "platform/foundation/Value.h"
#include "platform/net/CookieStore.h"
#include "tests/peers/FloodServer.h"
#include "tests/peers/HostileFloods.h"
#include "tests/peers/ProductWebService.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Patience.h"
#include "tests/support/SessionPort.h"
#include "tests/support/TempHome.h"

namespace {

using benchfigures::Clock;
using namespace std::chrono_literals;

// The program starts its web engine before the session: slow on a busy machine.
constexpr auto kSessionDeadline = 120s;
constexpr auto kFloodBeforeSignal = 3s;
// A quit that takes longer is reported as it is; one that never ends is given up at this.
constexpr auto kQuitDeadline = 60s;

// Runs the program on a session with `server` at `address`, lets `meanwhile` run once the
// server has the session, then signals it: the seconds to its last line, or an error.
struct Quit {
  double seconds = -1;
  std::string error;
};

template <class Meanwhile>
Quit quitDuringSession(const peers::FloodServer& server, const std::string& address, bool olderEngine,
                       Meanwhile meanwhile) {
  testsupport::TempHome home;
  peers::ProductWebService service;
  service.setProfileReply(platform::Value(platform::Dictionary{{"h", address}, {"appid", "bench"}}).toJSON());
  testsupport::useSessionPort(server.port());
  std::vector<std::string> command{
      TANDOR_PROGRAM,    "--home", (home.path() / "app").string(), "--service", service.hostAndPort(),
      "-QuilmPortValue", "7"};
  if (olderEngine) command.insert(command.end(), {"-QuilmFlashEngineV2", "0"});
  command.push_back("vantorflash://demo.test/");
  const auto log = home.path() / "output.txt";
  testsupport::ChildProcess program(command, {}, log);
  if (!testsupport::waitUntil([&] { return server.connected() || !program.running(); }, kSessionDeadline) ||
      !server.connected()) {
    return {.error = "the session never came"};
  }
  meanwhile(home.path() / "app");
  const auto signalled = Clock::now();
  program.signal(SIGTERM);
  if (!testsupport::waitUntil(
          [&] {
            return testsupport::readBytes(log).find("stopped cleanly") != std::string::npos || !program.running();
          },
          kQuitDeadline)) {
    return {.error = "the program did not end"};
  }
  const double seconds = benchfigures::secondsSince(signalled);
  if (testsupport::readBytes(log).find("stopped cleanly") == std::string::npos)
    return {.error = "the program ended without its last line"};
  return {.seconds = seconds};
}

void report(benchmark::State& state, const std::vector<double>& quits) {
  state.counters["quit_seconds"] = benchfigures::median(quits);
  state.counters["load_1min"] = benchfigures::loadAverage();
}

void BM_QuitDuringFlood(benchmark::State& state) {
  const peers::HostileFlood& flood = peers::hostileFloods().at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(flood.name);
  std::vector<double> quits;
  for (auto _ : state) {
    peers::FloodServer server(flood.address, 0, flood.plan());
    const Quit quit = quitDuringSession(server, flood.address, flood.olderEngine, [](const std::filesystem::path&) {
      std::this_thread::sleep_for(kFloodBeforeSignal);
    });
    if (quit.seconds < 0) {
      state.SkipWithError(quit.error.c_str());
      return;
    }
    quits.push_back(quit.seconds);
  }
  report(state, quits);
}
BENCHMARK(BM_QuitDuringFlood)
    ->DenseRange(0, static_cast<int>(peers::hostileFloods().size()) - 1)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// A server sends more cookies than the store keeps, then stays quiet: the signal comes once the
// saved store is full. Argument: 1 for the older engine.
void BM_QuitWithAFullCookieStore(benchmark::State& state) {
  const bool olderEngine = state.range(0) != 0;
  const std::string address = olderEngine ? "127.0.11.49" : "127.0.11.48";
  state.SetLabel(olderEngine ? "older engine" : "newer engine");
  const std::string opening = peers::cookieCommands(3500);
  std::vector<double> quits;
  for (auto _ : state) {
    peers::FloodServer server(address, 0, {.opening = opening});
    const Quit quit = quitDuringSession(server, address, olderEngine, [&](const std::filesystem::path& app) {
      // The store is full once its saved file holds the store's limit of cookies.
      testsupport::waitUntil(
          [file = app / "Library" / "Cookies.plist"] {
            std::ifstream in(file, std::ios::binary);
            const platform::Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const auto saved = platform::Value::fromPlist(bytes);
            return saved && saved->array().size() == platform::kMaxCookies;
          },
          kSessionDeadline);
    });
    if (quit.seconds < 0) {
      state.SkipWithError(quit.error.c_str());
      return;
    }
    quits.push_back(quit.seconds);
  }
  report(state, quits);
}
BENCHMARK(BM_QuitWithAFullCookieStore)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
