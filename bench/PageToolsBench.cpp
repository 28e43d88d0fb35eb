// The browser's page tools on the real engine, each beside a floor of the same number of bare
// script evaluations in the same page: the hold on a page with nothing under the finger (the
// timer firing, the page size, the full 110-point probe and the menu), and a search on a page of
// 10,000 words (the page script, the highlighting and the count).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>

#include "bench/BenchFigures.h"
#include "browser/BrowserViewController.h"
#include "browser/PageScripts.h"
#include "browser/control/BrowserControllers.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Device.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/ViewController.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

// Evaluations made by one hold with nothing under the finger: the page's width and height, the
// script and 110 probes, then the script and the menu's own probe.
constexpr int kHoldEvaluations = 2 + 1 + 110 + 2;
// One search: the script, the highlighting, the count.
constexpr int kSearchEvaluations = 3;

testsupport::TestHttpServer& site() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    std::string body;
    if (request.target == "/words") {
      for (int i = 0; i < 10000; ++i) body += (i % 100 == 0 ? "needle " : "word" + std::to_string(i % 37) + " ");
    }
    return testsupport::TestHttpResponse{
        200,
        {{"Content-Type", "text/html"}},
        "<html><head><title>bench</title></head><body><p>" + body + "</p></body></html>"};
  });
  return server;
}

struct Screen {
  explicit Screen(const std::string& path) {
    static testsupport::TempHome home;
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
    platform::UserDefaults::standard().setString("QuilmHomePage", site().url(path));
    // The tabs of an earlier screen would come back instead of the page.
    std::error_code ec;
    std::filesystem::remove(tandor::BrowserViewController::dataFilePath(tandor::kWebViewsFile), ec);
    browser = std::make_shared<tandor::BrowserViewController>(controllers);
    window = std::make_shared<platform::EventInterceptWindow>();
    root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(browser->view());
    content = browser->activeBrowserObject()->content();
    platform::RunLoop::main().runUntil(
        [&] { return content->stringByEvaluatingJavaScriptFromString("document.title") == "bench"; },
        platform::seconds(30));
  }
  ~Screen() {
    browser.reset();
    platform::RunLoop::main().poll();
  }
  platform::Point pagePoint() const {
    auto frame = browser->activeBrowserObject()->browser()->frame();
    return {frame.minX() + 100, frame.minY() + 200};
  }
  tandor::BrowserModel model;
  tandor::BrowserControllers controllers{model};
  std::shared_ptr<tandor::BrowserViewController> browser;
  std::shared_ptr<platform::EventInterceptWindow> window;
  std::shared_ptr<platform::ViewController> root;
  tandor::BrowserProtocol* content = nullptr;
};

// Runs `work` once per iteration and keeps the median as the figure (and, for a floor, as the
// floor of that name).
template <class Work>
double measure(benchmark::State& state, Work work) {
  std::vector<double> samples;
  for (auto _ : state) {
    auto start = benchfigures::Clock::now();
    work();
    samples.push_back(benchfigures::secondsSince(start));
  }
  double middle = benchfigures::median(samples);
  state.counters["median_ms"] = middle * 1000;
  return middle;
}

void bareEvaluations(benchmark::State& state, const std::string& path, int count, const std::string& floor) {
  Screen screen(path);
  benchfigures::floors()[floor] = measure(state, [&] {
    for (int i = 0; i < count; ++i)
      benchmark::DoNotOptimize(screen.content->stringByEvaluatingJavaScriptFromString("''"));
  });
}

void BM_Floor_HoldEvaluations(benchmark::State& state) {
  bareEvaluations(state, "/empty", kHoldEvaluations, "hold_evaluations");
}
BENCHMARK(BM_Floor_HoldEvaluations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_PageMenu_HoldWithNothingUnderTheFinger(benchmark::State& state) {
  Screen screen("/empty");
  platform::ManualClock clock;
  int menus = 0;
  double seconds = measure(state, [&] {
    screen.window->touchBegan(1, screen.pagePoint());
    clock.advanceSeconds(1.2);
    screen.window->touchEnded(1);
    menus += static_cast<int>(platform::ActionSheet::shownSheets().size());
    platform::ActionSheet::clearShownSheets();
  });
  state.counters["menus"] = menus;
  benchfigures::compareWithFloor(state, "hold_evaluations", seconds);
}
BENCHMARK(BM_PageMenu_HoldWithNothingUnderTheFinger)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Floor_SearchEvaluations(benchmark::State& state) {
  bareEvaluations(state, "/words", kSearchEvaluations, "search_evaluations");
}
BENCHMARK(BM_Floor_SearchEvaluations)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_Find_SearchTenThousandWords(benchmark::State& state) {
  Screen screen("/words");
  int found = 0;
  double seconds = measure(
      state, [&] { found = screen.browser->highlightAllOccurencesOfStringWebViewer("needle", screen.content); });
  state.counters["matches"] = found;
  benchfigures::compareWithFloor(state, "search_evaluations", seconds);
}
BENCHMARK(BM_Find_SearchTenThousandWords)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
