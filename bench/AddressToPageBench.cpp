// From the address bar to the page, on the real engine against a loopback server: Return in the
// browser screen's address field until the server sees the request, against a bare load of the
// web view alone; and the browser's decision on a link click in a page of 2,000 anchors (the
// link's target looked up in the page), against an empty script round trip.
#include <benchmark/benchmark.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFigures.h"
#include "browser/BrowserChrome.h"
#include "browser/BrowserViewController.h"
#include "browser/control/BrowserControllers.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using benchfigures::Clock;
using benchfigures::median;
using benchfigures::secondsSince;

constexpr int kAnchors = 2000;

std::atomic<int> pageRequests{0};

std::string anchorsPage() {
  std::string html = "<title>anchors</title>";
  for (int i = 0; i < kAnchors; ++i)
    html += "<a href='/p/" + std::to_string(i) + "'>link " + std::to_string(i) + "</a> ";
  return html;
}

testsupport::TestHttpServer& site() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    std::string body = "<title>page</title><p>page</p>";
    if (request.target == "/anchors") {
      body = anchorsPage();
    } else if (request.target.starts_with("/p/")) {
      ++pageRequests;
    }
    return testsupport::TestHttpResponse{200, {{"Content-Type", "text/html"}}, body};
  });
  return server;
}

testsupport::TempHome& home() {
  static testsupport::TempHome h;
  return h;
}

bool runUntil(const std::function<bool()>& predicate) {
  return platform::RunLoop::main().runUntil(predicate, platform::seconds(30));
}

// The home folder and the defaults the browser screen starts from (not a first run, no tabs
// kept from an earlier screen).
struct BrowserDefaults {
  BrowserDefaults() {
    home();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::AppFolders::documents(), ec)) {
      std::filesystem::remove_all(entry.path(), ec);
    }
    platform::Screen::main().setScale(1);
    auto& defaults = platform::UserDefaults::standard();
    defaults.setString("QuilmHomePage", site().url("/home"));
    defaults.setInteger("QuilmFlashEngineV2", 3);
  }
};

// The browser screen shown in a window, its tab on the loopback site.
struct BrowserScreen {
  BrowserScreen() {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(screen->view());
    // The home page's load ends first (it is in the history once finished).
    ready = runUntil([&] { return model.history().count(site().url("/home")) == 1; });
  }
  ~BrowserScreen() { platform::RunLoop::main().poll(); }

  BrowserDefaults defaults;
  bool ready = false;
  tandor::BrowserModel model;
  tandor::BrowserControllers controllers{model};
  std::shared_ptr<tandor::BrowserViewController> screen = std::make_shared<tandor::BrowserViewController>(controllers);
  std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>();
  std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
};

// Times `step` once per iteration; the step answers false when it did not come to its end.
double timeSteps(benchmark::State& state, const std::function<bool(int)>& step) {
  std::vector<double> seconds;
  int n = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (!step(n++)) {
      state.SkipWithError("the step did not end");
      break;
    }
    seconds.push_back(secondsSince(start));
  }
  return median(seconds);
}

void BM_Floor_BareLoadToRequest(benchmark::State& state) {
  home();
  testsupport::RecordingWebViewDelegate delegate;
  auto view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 768, 900});
  view->setDelegate(&delegate);
  benchfigures::floors()["bare_load"] = timeSteps(state, [&](int n) {
    int before = pageRequests;
    platform::URLRequest request;
    request.url = site().url("/p/bare-" + std::to_string(n));
    view->loadRequest(request);
    return runUntil([&] { return pageRequests > before; });
  });
}
BENCHMARK(BM_Floor_BareLoadToRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_ReturnToRequest(benchmark::State& state) {
  BrowserScreen browser;
  if (!browser.ready) state.SkipWithError("no home page");
  auto& field = *browser.screen->chrome().urlTextField;
  double seconds = timeSteps(state, [&](int n) {
    int before = pageRequests;
    field.setText(site().hostAndPort() + "/p/typed-" + std::to_string(n));
    browser.screen->textFieldShouldReturn(field);
    return runUntil([&] { return pageRequests > before; });
  });
  benchfigures::compareWithFloor(state, "bare_load", seconds);
}
BENCHMARK(BM_ReturnToRequest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_Floor_EmptyScript(benchmark::State& state) {
  home();
  testsupport::RecordingWebViewDelegate delegate;
  auto view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 768, 900});
  view->setDelegate(&delegate);
  platform::URLRequest request;
  request.url = site().url("/anchors");
  view->loadRequest(request);
  if (!runUntil([&] { return delegate.finishes > 0; })) state.SkipWithError("no page");
  benchfigures::floors()["empty_script"] = timeSteps(state, [&](int) {
    view->stringByEvaluatingJavaScriptFromString("''");
    return true;
  });
}
BENCHMARK(BM_Floor_EmptyScript)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

void BM_LinkClickTargetLookup(benchmark::State& state) {
  BrowserScreen browser;
  if (!browser.ready) state.SkipWithError("no home page");
  auto tab = browser.screen->activeBrowserObject();
  auto* page = tab ? dynamic_cast<platform::WebView*>(tab->browser().get()) : nullptr;
  if (!page) {
    state.SkipWithError("no tab");
    return;
  }
  tab->content()->loadRequest(site().url("/anchors"));
  if (!runUntil([&] {
        return page->stringByEvaluatingJavaScriptFromString("String(document.links.length)") ==
               std::to_string(kAnchors);
      })) {
    state.SkipWithError("no page");
    return;
  }
  platform::URLRequest click;
  click.url = click.mainDocumentURL = site().url("/p/" + std::to_string(kAnchors - 1));
  double seconds = timeSteps(state, [&](int) {
    return browser.screen->shouldStartLoadWithRequest(*page, click, platform::NavigationType::LinkClicked);
  });
  benchfigures::compareWithFloor(state, "empty_script", seconds);
}
BENCHMARK(BM_LinkClickTargetLookup)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(200);

}  // namespace
