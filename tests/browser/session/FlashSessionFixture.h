#pragma once
// The browser screen with a remote session: the screen's fixture (one web engine per program),
// a scripted rendering server and the product's web service on a loopback address of the
// test's own (the server listens on a free port, which the session is pointed at), the manual clock, and helpers
// that read what the server received and what the screen's overlay says.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/ServiceHost.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "session/UIRemoteViewBrowser.h"
#include "tests/browser/BrowserScreenFixture.h"
#include "tests/peers/ProductWebService.h"
#include "tests/peers/RenderingServer.h"
#include "tests/support/SessionPort.h"

namespace sessiontests {

// Pages with and without plug-in content.
inline testsupport::TestHttpServer& pluginSite() {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto page = [](const std::string& title, const std::string& body) {
      return testsupport::TestHttpResponse{
          200,
          {{"Content-Type", "text/html; charset=utf-8"}},
          "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>"};
    };
    const std::string& path = request.target;
    if (path == "/embed") return page("Embed", "<embed src=\"movie.swf\" type=\"application/x-test-plugin\">");
    if (path == "/swfobject") return page("Library", "<script>var swfobject = {embedSWF: function() {}};</script>");
    if (path == "/SWFObject") return page("Older library", "<script>function SWFObject() {}</script>");
    if (path == "/plain") return page("Plain", "<p>nothing to stream</p>");
    return testsupport::TestHttpResponse{404, {{"Content-Type", "text/html"}}, "missing"};
  });
  return server;
}

class FlashSessionTest : public browsertests::BrowserScreenTest {
 protected:
  void SetUp() override {
    BrowserScreenTest::SetUp();
    defaults().setInteger("QuilmPortValue", 7);
    platform::Application::shared().launch();
  }

  void TearDown() override {
    BrowserScreenTest::TearDown();
    platform::RunLoop::main().poll();
  }

  // The rendering server and the web service on `address`; the service hands out that server.
  void serve(const std::string& address) {
    renderer = std::make_unique<peers::RenderingServer>(address, 0);
    testsupport::useSessionPort(renderer->port());
    service = std::make_unique<peers::ProductWebService>(address, 0);
    service->setProfileReply(
        platform::Value(platform::Dictionary{{"h", platform::Value(address)}, {"appid", platform::Value("test")}})
            .toJSON());
    tandor::setServiceHost(service->hostAndPort());
  }

  // Opens the screen on the home page and waits for it.
  tandor::BrowserObject& openOnHome() {
    open();
    auto tab = browser->activeBrowserObject();
    EXPECT_TRUE(waitForTitle(*tab, "Home"));
    return *tab;
  }

  // Starts a session in the active tab and waits until the server has its header.
  tandor::UIRemoteViewBrowser& startSession() {
    // A new session: the server keeps the sessions that came before.
    const std::size_t before = renderer->sessions().size();
    browser->startFlashSession();
    EXPECT_TRUE(runUntil([&] { return renderer->sessions().size() > before && renderer->sessions().back().header; }));
    return *sessionView();
  }

  // Has the server start drawing and waits until the screen heard it: the loading report that
  // follows the drawing start comes back through the screen.
  void drawStart() {
    auto* view = sessionView();
    ASSERT_TRUE(view) << "no session view";
    renderer->play(peers::ServerScript().packet(1, "").command("ld"));
    EXPECT_TRUE(runUntil([&] { return view->isLoading(); }));
    renderer->play(peers::ServerScript().command("sp"));
    EXPECT_TRUE(runUntil([&] { return !view->isLoading(); }));
  }

  tandor::UIRemoteViewBrowser* sessionView() const {
    return dynamic_cast<tandor::UIRemoteViewBrowser*>(browser->theView().get());
  }

  // The text commands the server received in all sessions, pings left out.
  std::vector<std::string> commandsAtServer() const {
    std::vector<std::string> texts;
    for (const auto& session : renderer->sessions()) {
      for (const auto& m : session.messages) {
        if (m.type == 11) texts.push_back(m.data);
      }
    }
    return texts;
  }
  int countAtServer(const std::string& command) const {
    auto texts = commandsAtServer();
    return static_cast<int>(std::count(texts.begin(), texts.end(), command));
  }
  bool waitForCommand(const std::string& command, int times = 1) {
    return runUntil([&] { return countAtServer(command) >= times; });
  }

  // The texts of the labels on the screen's view (the overlay's message among them).
  std::vector<std::string> screenLabels() const {
    std::vector<std::string> texts;
    for (const auto& view : browser->view()->subviews()) {
      if (auto* label = dynamic_cast<platform::Label*>(view.get())) texts.push_back(label->text());
    }
    return texts;
  }
  bool screenShows(const std::string& prefix) const {
    auto texts = screenLabels();
    return std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.starts_with(prefix); });
  }

  std::vector<std::shared_ptr<platform::AlertView>> alertsTitled(const std::string& title) const {
    std::vector<std::shared_ptr<platform::AlertView>> found;
    for (const auto& alert : platform::AlertView::shownAlerts()) {
      if (alert->title() == title) found.push_back(alert);
    }
    return found;
  }

  std::unique_ptr<peers::RenderingServer> renderer;
  std::unique_ptr<peers::ProductWebService> service;
};

}  // namespace sessiontests
