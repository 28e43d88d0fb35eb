#pragma once
// What the web view tests on the real engine share: one home folder (and so one engine process)
// for the whole test program, a web view of 400 x 300 points on screen (in the key window) with
// a recording delegate, and waits on the main run loop.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/web/WebEngine.h"
#include "platform/web/WebView.h"
#include "tests/support/Patience.h"
#include "tests/support/RecordingWebViewDelegate.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace webtests {

inline testsupport::TempHome& programHome() {
  static testsupport::TempHome home;
  return home;
}

// An HTML answer.
inline testsupport::TestHttpResponse html(std::string body, platform::HttpHeaders headers = {}) {
  headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  return {200, std::move(headers), std::move(body)};
}

// A page with a title and a body.
inline testsupport::TestHttpResponse page(const std::string& title, const std::string& body = {}) {
  return html("<html><head><title>" + title + "</title></head><body>" + body + "</body></html>");
}

// Serves fixed answers by path (query included); 404 for any other path.
inline testsupport::TestHttpServer::Handler sitePaths(std::map<std::string, testsupport::TestHttpResponse> paths) {
  return [paths = std::move(paths)](const testsupport::TestHttpRequest& request) {
    auto it = paths.find(request.target);
    if (it != paths.end()) return it->second;
    return testsupport::TestHttpResponse{404, {{"Content-Type", "text/html"}}, "<title>Not Found</title>missing"};
  };
}

// The key window that the tests' shown web views are in.
inline platform::Window& screenWindow() {
  static auto window = std::make_shared<platform::Window>(platform::Rect{0, 0, 1024, 768});
  return *window;
}

// Keeps a further view in the key window while it lives: declared after the view's delegate, it
// takes the view out before the delegate goes, however the test ends, so that no later test
// meets a view whose delegate is gone.
class InKeyWindow {
 public:
  explicit InKeyWindow(std::shared_ptr<platform::View> view) : view_(std::move(view)) {
    screenWindow().addSubview(view_);
  }
  ~InKeyWindow() { view_->removeFromSuperview(); }
  InKeyWindow(const InKeyWindow&) = delete;
  InKeyWindow& operator=(const InKeyWindow&) = delete;

 private:
  std::shared_ptr<platform::View> view_;
};

class WebViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    programHome();
    platform::RunLoop::main();
    // The engine opens pages as many times slower as the sanitizer slows the program's side.
    platform::WebEngine::shared().setOpeningPatience(platform::WebEngine::kOpeningPatience * testsupport::kSlowdown);
    platform::Screen::main().setScale(1);
    view = std::make_shared<platform::WebView>(platform::Rect{0, 0, 400, 300});
    view->setDelegate(&delegate);
    screenWindow().makeKeyAndVisible();
    screenWindow().addSubview(view);
  }

  void TearDown() override {
    view->removeFromSuperview();
    view.reset();
    platform::RunLoop::main().poll();
  }

  // Waits until `count` loads in all have ended (finished or failed).
  bool waitForEnds(int count) {
    return runUntil([&] { return delegate.ends() >= count; });
  }
  void load(const std::string& url) {
    platform::URLRequest request;
    request.url = url;
    view->loadRequest(request);
  }
  // Loads `url` and waits for the load's end; true when it finished.
  bool loadAndWait(const std::string& url) {
    int finishes = delegate.finishes;
    int ends = delegate.ends();
    load(url);
    return waitForEnds(ends + 1) && delegate.finishes == finishes + 1;
  }
  std::string eval(const std::string& script) { return view->stringByEvaluatingJavaScriptFromString(script); }
  // Waits until the engine runs, answers the view's page and has told its version (the agent
  // that pages get is known from then on). A first start on a busy machine may take a while.
  bool waitForEngine() {
    return runUntil(
        [&] { return eval("'running'") == "running" && !platform::WebEngine::shared().defaultUserAgent().empty(); });
  }

  std::shared_ptr<platform::WebView> view;
  testsupport::RecordingWebViewDelegate delegate;
};

}  // namespace webtests
