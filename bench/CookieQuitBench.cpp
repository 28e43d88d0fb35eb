// How soon the program ends after a quit signal while a page is shown and its cookie store is
// full (3000 cookies, the store's limit): `tandor` with a saved store and a page of a loopback
// site, SIGTERM once the page has loaded and settled, and the wall time from the signal to the
// program's end. Two pages: one that stands still, and one whose script writes a cookie every
// few milliseconds, so that the quit always finds a cookie the store has not read yet
// ("last_cookie_kept" is 1 when the saved store holds a cookie the page wrote). The promise is
// 1 s; the floor beside each is the same quit with an empty store. Beside the quits, how long the
// program takes from its start to its first page's request with the full store, against the same
// start with an empty one: the engine is handed the whole store before any page of it is sent.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "bench/BenchFigures.h"
#include "platform/net/CookieStore.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

constexpr int kDomains = 17;
constexpr int kCookiesPerDomain = 180;  // 3060: the store keeps its 3000 most recent

void writeFullCookieStore(const std::filesystem::path& library) {
  std::filesystem::create_directories(library);
  platform::CookieStore store(library / "Cookies.plist");
  for (int d = 0; d < kDomains; ++d) {
    for (int i = 0; i < kCookiesPerDomain; ++i) {
      platform::Cookie c;
      c.name = "c" + std::to_string(i);
      c.value = std::string(40, static_cast<char>('a' + i % 26));
      c.domain = ".site" + std::to_string(d) + ".example";
      c.expiresDate = platform::Clock::wallSeconds() + 86400;
      store.setCookie(c);
    }
  }
  store.flush();
}

struct Quit {
  double seconds = -1;  // negative when the program did not load its page or did not end
  bool cookieKept = false;
};

Quit quitWithPageShown(const std::filesystem::path& home, const std::string& page, bool fullStore) {
  std::filesystem::remove_all(home / "app");
  if (fullStore) writeFullCookieStore(home / "app" / "Library");
  testsupport::TestHttpServer site([](const testsupport::TestHttpRequest& request) {
    std::string script =
        request.target == "/writing"
            ? "<script>let n = 0; setInterval(() => { document.cookie = "
              "'written=' + (++n) + '; max-age=3600; path=/'; if (n === 1) fetch('/wrote'); }, 5);</script>"
            : "";
    return testsupport::TestHttpResponse{
        200, {{"Content-Type", "text/html"}}, "<html><body>shown" + script + "</body></html>"};
  });
  testsupport::ChildProcess program(
      {TANDOR_PROGRAM, "--home", (home / "app").string(), "-QuilmHomePage", site.url(page), "--for", "600"}, {},
      home / "program.log");
  // The page is shown, and the writing page has written for a while.
  auto shown = [&] {
    for (const auto& r : site.requests()) {
      if (page == "/still" ? r.target == "/still" : r.target == "/wrote") return true;
    }
    return false;
  };
  if (!testsupport::waitUntil([&] { return shown() || !program.running(); }, std::chrono::seconds(120)) || !shown()) {
    return {};
  }
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the start settles
  auto sent = benchfigures::Clock::now();
  program.signal(SIGTERM);
  if (!program.waitForExit(60)) return {};
  Quit quit{benchfigures::secondsSince(sent), false};
  quit.cookieKept =
      testsupport::readBytes(home / "app" / "Library" / "Cookies.plist").find("written") != std::string::npos;
  return quit;
}

// Seconds from the program's start to the request of its first page (negative when none came).
double startToFirstRequest(const std::filesystem::path& home, bool fullStore) {
  std::filesystem::remove_all(home / "app");
  if (fullStore) writeFullCookieStore(home / "app" / "Library");
  testsupport::TestHttpServer site([](const testsupport::TestHttpRequest&) {
    return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, "<html><body>shown</body></html>"};
  });
  auto started = benchfigures::Clock::now();
  testsupport::ChildProcess program(
      {TANDOR_PROGRAM, "--home", (home / "app").string(), "-QuilmHomePage", site.url("/first"), "--for", "600"}, {},
      home / "program.log");
  auto requested = [&] { return !site.requests().empty(); };
  if (!testsupport::waitUntil([&] { return requested() || !program.running(); }, std::chrono::seconds(120)) ||
      !requested()) {
    return -1;
  }
  return benchfigures::secondsSince(started);
}

void BM_FirstPageWithFullCookieStore(benchmark::State& state) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testsupport::TempHome home;
  std::vector<double> full, empty;
  for (auto _ : state) {
    double withStore = startToFirstRequest(home.path(), true);
    double withoutStore = startToFirstRequest(home.path(), false);
    if (withStore < 0 || withoutStore < 0) return state.SkipWithError("the program asked for no page");
    full.push_back(withStore);
    empty.push_back(withoutStore);
  }
  state.counters["first_request_seconds"] = benchfigures::median(full);
  state.counters["empty_store_first_request_seconds"] = benchfigures::median(empty);
}
BENCHMARK(BM_FirstPageWithFullCookieStore)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

void BM_QuitWithFullCookieStore(benchmark::State& state) {
  // The program runs without a window.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  const std::string page = state.range(0) ? "/writing" : "/still";
  testsupport::TempHome home;
  std::vector<double> quits, floors;
  bool kept = true;
  for (auto _ : state) {
    Quit full = quitWithPageShown(home.path(), page, true);
    Quit empty = quitWithPageShown(home.path(), page, false);
    if (full.seconds < 0 || empty.seconds < 0) return state.SkipWithError("the program did not show its page or end");
    quits.push_back(full.seconds);
    floors.push_back(empty.seconds);
    kept = kept && full.cookieKept && empty.cookieKept;
  }
  double quit = benchfigures::median(quits), floor = benchfigures::median(floors);
  state.counters["quit_seconds"] = quit;
  state.counters["empty_store_quit_seconds"] = floor;
  state.counters["quit_vs_promise"] = quit / 1.0;
  if (state.range(0)) state.counters["last_cookie_kept"] = kept ? 1 : 0;
}
BENCHMARK(BM_QuitWithFullCookieStore)
    ->ArgName("writing")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
