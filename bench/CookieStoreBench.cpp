// The cookie store when it is full (3000 cookies, its limit): how many cookie commands a
// second it takes in (goal: at least 10,000), and what the last save costs at quit.
#include <benchmark/benchmark.h>

#include "bench/BenchFigures.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/net/CookieStore.h"
#include "tests/support/TempHome.h"

namespace {

platform::Cookie cookie(std::size_t i, const std::string& value) {
  platform::Cookie c;
  c.name = "c" + std::to_string(i);
  c.value = value;
  c.domain = "host" + std::to_string(i % 100) + ".example";
  c.expiresDate = platform::Clock::wallSeconds() + 3600;
  c.sameSite = "Lax";
  return c;
}

void fill(platform::CookieStore& store) {
  for (std::size_t i = 0; i < platform::kMaxCookies; ++i) store.setCookie(cookie(i, "first"));
}

// A full store taking commands as a busy site sends them: values set again, one in ten
// cookies deleted and set back, and a lookup for a request now and then.
void BM_CommandsIntoAFullStore(benchmark::State& state) {
  testsupport::TempHome home;
  platform::CookieStore store(platform::AppFolders::library() / "Cookies.plist");
  fill(store);
  std::size_t n = 0;
  auto start = benchfigures::Clock::now();
  for (auto _ : state) {
    std::size_t i = (n * 7919) % platform::kMaxCookies;
    if (n % 10 == 0) store.deleteCookie(cookie(i, ""));
    store.setCookie(cookie(i, "v" + std::to_string(n)));
    if (n % 20 == 0) benchmark::DoNotOptimize(store.cookiesForURL("http://host7.example/"));
    ++n;
  }
  double seconds = benchfigures::secondsSince(start);
  state.counters["commands_per_second"] = seconds > 0 ? static_cast<double>(n) / seconds : 0;
}
BENCHMARK(BM_CommandsIntoAFullStore)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// The save that quitting waits for, of a full store with unsaved changes.
void BM_FlushAFullStore(benchmark::State& state) {
  testsupport::TempHome home;
  platform::CookieStore store(platform::AppFolders::library() / "Cookies.plist");
  fill(store);
  std::size_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    store.setCookie(cookie(n++ % platform::kMaxCookies, "changed"));
    state.ResumeTiming();
    store.flush();
  }
}
BENCHMARK(BM_FlushAFullStore)->Unit(benchmark::kMillisecond);

}  // namespace
