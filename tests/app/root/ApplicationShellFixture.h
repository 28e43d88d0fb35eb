#pragma once
// The application as the program builds it: the browser screen, the banner strip and the file
// manager in the root screen, the root screen in an event-intercepting window, and the
// application delegate launched. Remote sessions are stood in for by a recorder, whose session
// view records what the tab loads into it; the social network's service is a loopback fake.
#include <memory>
#include <string>
#include <vector>

#include "app/root/tandorAppDelegate.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/EventInterceptWindow.h"
#include "session/BrowserProtocol.h"
#include "tests/browser/BrowserScreenFixture.h"
#include "tests/browser/RecordingPage.h"
#include "tests/peers/SocialNetworkPeer.h"

namespace shelltests {

// A session view: it records the addresses loaded into it.
using RecordingSessionView = browsertests::RecordingPage;

// Records the calls; a started session puts a recording session view in the active tab.
class RecordingSessions : public tandor::RemoteSessionSwitch {
 public:
  void startFlashSession() override {
    calls.push_back("start");
    if (auto tab = browser ? browser->activeBrowserObject() : nullptr) {
      view = std::make_shared<RecordingSessionView>();
      tab->setBrowser(view);
    }
  }
  void terminateFlash() override { calls.push_back("terminate"); }
  void enterBackground() override { calls.push_back("background"); }

  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  tandor::BrowserViewController* browser = nullptr;
  std::vector<std::string> calls;
  std::shared_ptr<RecordingSessionView> view;
};

class ApplicationShellTest : public browsertests::BrowserScreenTest {
 protected:
  void launch() {
    platform::setSocialServiceURL(social.url());
    browser = makeScreen();
    files = tandor::FileManager::create();
    rootScreen =
        std::make_shared<tandor::tandorViewController>(browser, std::make_shared<tandor::AdViewController>(), files);
    appWindow = std::make_shared<platform::EventInterceptWindow>();
    sessions.browser = browser.get();
    delegate = std::make_unique<tandor::tandorAppDelegate>(appWindow, rootScreen, sessions);
    application().setDelegate(delegate.get());
    application().launch();
  }

  void TearDown() override {
    platform::SocialSession::setActiveSession(nullptr);
    application().setDelegate(nullptr);
    delegate.reset();
    appWindow.reset();
    rootScreen.reset();
    files.reset();
    BrowserScreenTest::TearDown();
  }

  static platform::Application& application() { return platform::Application::shared(); }

  bool openURL(const std::string& url) { return application().openURLFromApplication(url, "other.app"); }

  peers::SocialNetworkPeer social;
  std::shared_ptr<tandor::FileManager> files;
  std::shared_ptr<tandor::tandorViewController> rootScreen;
  std::shared_ptr<platform::EventInterceptWindow> appWindow;
  RecordingSessions sessions;
  std::unique_ptr<tandor::tandorAppDelegate> delegate;
};

}  // namespace shelltests
