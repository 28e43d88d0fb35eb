// The data-saving cache against its floors: a memory hit, a disk hit and a disk store against
// reading and writing the same entry file directly; and a loopback page of 50 sub-resources,
// loaded cold and warm with the cache installed, against the same page with no cache installed
// (fresh addresses each time, so that the engine's own cache answers nothing either).
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchFigures.h"
#include "browser/cache/Vortimer.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/URLCache.h"
#include "platform/web/WebView.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;
using tandor::Vortimer;

constexpr int kSubResources = 50;
// 16 * 1024 = 16384 bytes; one load of the page therefore brings 50 * 16384 = 819200 bytes of
// stylesheet filler.
const std::string kBody(16 * 1024, 'x');  // a stylesheet-sized body

// Made on the first call and kept until the program ends, so the measures share one folder and
// nothing clears it between them. That is why StoredEntry and pageWithDataSaving empty the cache
// folder themselves.
testsupport::TempHome& home() {
  static testsupport::TempHome folder;
  return folder;
}

// Storing and looking up both build their request here, so the two agree on the address and the
// main document.
platform::URLRequest request(const std::string& url) {
  platform::URLRequest r;
  r.url = url;
  r.mainDocumentURL = "http://bench.test/page";
  return r;
}

// The address is the same as StoredEntry::url; change the two together. A max-age of 7200 s is two
// hours, far longer than the measures take.
platform::CachedURLResponse response() {
  return platform::CachedURLResponse(
      platform::HttpResponse{200, "http://bench.test/style.css", {{"Cache-Control", "max-age=7200"}}}, kBody);
}

// A cache holding one entry on disk and in memory, and the bytes of its entry file.
struct StoredEntry {
  // The order matters: leftovers go before the cache is made on that folder, and the disk work is
  // waited for before the entry's file is read back. The member url already has its value here, as
  // member initialisers run before this body.
  StoredEntry() {
    home();
    platform::RunLoop::main();
    std::filesystem::remove_all(Vortimer::defaultCachePath());
    cache = std::make_shared<Vortimer>(1048576, 20971520, Vortimer::defaultCachePath());
    cache->storeCachedResponseForRequest(response(), request(url));
    cache->waitForDiskWork();
    path = Vortimer::defaultCachePath() / Vortimer::cacheKeyForURL(url);
    auto read = platform::readFile(path);
    // The whole file as the cache wrote it, not just kBody, so that the write floor puts down
    // exactly as many bytes as the entry takes.
    bytes.assign(read->begin(), read->end());
  }
  ~StoredEntry() {
    // The cache is let go first, then the main loop is polled, so that work waiting there by then
    // runs now and not within the next measure.
    cache.reset();
    platform::RunLoop::main().poll();
  }
  const std::string url = "http://bench.test/style.css";
  std::shared_ptr<Vortimer> cache;
  std::filesystem::path path;
  std::string bytes;
};

// The cache hits below are compared with the "file_read" median recorded here, so this must be
// registered ahead of them: benchmarks run in the order of registration by default.
void BM_Floor_ReadEntryFile(benchmark::State& state) {
  StoredEntry entry;
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(platform::readFile(entry.path));
    seconds.push_back(secondsSince(start));
  }
  benchfigures::floors()["file_read"] = median(seconds);
}
BENCHMARK(BM_Floor_ReadEntryFile)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

void BM_Floor_WriteEntryFile(benchmark::State& state) {
  StoredEntry entry;
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = Clock::now();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the time is taken. Nothing forces the bytes on to the device.
    std::ofstream(entry.path, std::ios::binary | std::ios::trunc) << entry.bytes;
    seconds.push_back(secondsSince(start));
  }
  benchfigures::floors()["file_write"] = median(seconds);
}
BENCHMARK(BM_Floor_WriteEntryFile)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_Cache_MemoryHit(benchmark::State& state) {
  StoredEntry entry;
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(entry.cache->cachedResponseForRequest(request(entry.url)));
    seconds.push_back(secondsSince(start));
  }
  benchfigures::compareWithFloor(state, "file_read", median(seconds));
}
BENCHMARK(BM_Cache_MemoryHit)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

void BM_Cache_DiskHit(benchmark::State& state) {
  StoredEntry entry;
  std::vector<double> seconds;
  for (auto _ : state) {
    // The qualified call runs the base class's version even where Vortimer overrides it, which
    // leaves the entry's file for the lookup to find. It is done before the clock starts, so the
    // median leaves it out.
    entry.cache->platform::URLCache::removeCachedResponseForRequest(request(entry.url));  // memory only
    auto start = Clock::now();
    if (!entry.cache->cachedResponseForRequest(request(entry.url))) state.SkipWithError("no disk hit");
    seconds.push_back(secondsSince(start));
  }
  benchfigures::compareWithFloor(state, "file_read", median(seconds));
}
BENCHMARK(BM_Cache_DiskHit)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(500);

// From the store until the entry and the bookkeeping are on disk.
void BM_Cache_DiskStore(benchmark::State& state) {
  StoredEntry entry;
  std::vector<double> seconds;
  for (auto _ : state) {
    auto start = Clock::now();
    entry.cache->storeCachedResponseForRequest(response(), request(entry.url));
    // Within the timed span, unlike in StoredEntry's constructor. Each round stores the same
    // address again, so the entries do not pile up.
    entry.cache->waitForDiskWork();
    seconds.push_back(secondsSince(start));
  }
  benchfigures::compareWithFloor(state, "file_write", median(seconds));
}
BENCHMARK(BM_Cache_DiskStore)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

// ---- a page of 50 sub-resources on the real engine ----

testsupport::TestHttpServer& pageServer() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& r) {
    if (r.target.starts_with("/page")) {
      // The stylesheets inherit the page's query, which makes their addresses as fresh as the
      // page's: "/page?cold=3" gives "?cold=3" and so "/style0.css?cold=3". Without a '?', substr
      // starts at the end of the target and the query is empty.
      std::string query =
          r.target.substr(r.target.find('?') == std::string::npos ? r.target.size() : r.target.find('?'));
      std::string html = "<title>bench</title>";
      for (int i = 0; i < kSubResources; ++i) {
        html += "<link rel='stylesheet' href='/style" + std::to_string(i) + ".css" + query + "'>";
      }
      return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, html};
    }
    return testsupport::TestHttpResponse{
        200, {{"Content-Type", "text/css"}, {"Cache-Control", "max-age=7200"}}, "p { color: red; }" + kBody};
  });
  return server;
}

// A web view with a delegate that counts its loads. The view is given the delegate's bare address,
// so the destructor drops the view while the delegate still lives, and only then takes down the
// shared cache, so that the next measure starts with none installed.
struct PageView {
  PageView() {
    home();
    platform::RunLoop::main();
    view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 800, 600});
    view->setDelegate(&delegate);
  }
  ~PageView() {
    view.reset();
    platform::URLCache::setSharedURLCache(nullptr);
    platform::RunLoop::main().poll();
  }
  // Seconds from the load to its end; negative when it did not finish.
  double load(const std::string& path) {
    // The delegate's counts run on over the view's whole life, so a load is judged by their
    // growth: with ends at 1, the wait is for 2. An end that does not raise finishes as well, or
    // none within 30 s, gives -1.
    int finishes = delegate.finishes;
    int ends = delegate.ends();
    platform::URLRequest r;
    r.url = pageServer().url(path);
    auto start = Clock::now();
    view->loadRequest(r);
    bool ended = platform::RunLoop::main().runUntil([&] { return delegate.ends() > ends; }, platform::seconds(30));
    return ended && delegate.finishes > finishes ? secondsSince(start) : -1;
  }
  testsupport::RecordingWebViewDelegate delegate;
  std::shared_ptr<platform::WebView> view;
};

// No shared cache is installed here, since StoredEntry keeps its own to itself. Must be registered
// before the cold and warm pages, which are compared with "no_cache".
void BM_Floor_PageNoCache(benchmark::State& state) {
  PageView page;
  std::vector<double> seconds;
  int n = 0;
  for (auto _ : state) {
    double s = page.load("/page?floor=" + std::to_string(n++));
    if (s < 0) state.SkipWithError("no page");
    seconds.push_back(s);
  }
  benchfigures::floors()["no_cache"] = median(seconds);
}
BENCHMARK(BM_Floor_PageNoCache)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void pageWithDataSaving(benchmark::State& state, bool warm) {
  PageView page;
  // Emptied before the cache is made: the counter starts at 0 in every run, so entries left from
  // an earlier one would have the same addresses and make a cold page warm.
  std::filesystem::remove_all(Vortimer::defaultCachePath());
  auto cache = std::make_shared<Vortimer>(1048576, 20971520, Vortimer::defaultCachePath());
  platform::URLCache::setSharedURLCache(cache);
  std::vector<double> seconds;
  int n = 0;
  for (auto _ : state) {
    std::string path = "/page?" + std::string(warm ? "warm" : "cold") + "=" + std::to_string(n++);
    // The first load of a fresh address fills the cache and the second is measured. Pausing
    // affects only the library's own timing; the median is made from the second load's seconds
    // alone.
    if (warm) {
      state.PauseTiming();
      page.load(path);  // fills the cache
      cache->waitForDiskWork();
      state.ResumeTiming();
    }
    double s = page.load(path);
    if (s < 0) state.SkipWithError("no page");
    seconds.push_back(s);
  }
  // Storing the last page may still be under way; it is finished here, outside the timed loads and
  // before the cache is taken down.
  cache->waitForDiskWork();
  benchfigures::compareWithFloor(state, "no_cache", median(seconds));
}

void BM_Cache_PageCold(benchmark::State& state) { pageWithDataSaving(state, false); }
BENCHMARK(BM_Cache_PageCold)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_Cache_PageWarm(benchmark::State& state) { pageWithDataSaving(state, true); }
BENCHMARK(BM_Cache_PageWarm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

}  // namespace
