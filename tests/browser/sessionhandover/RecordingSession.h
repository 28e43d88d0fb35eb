#pragma once
// The session hand-over's surroundings for tests that reach no server: a session view that
// records what it is asked to send and never connects, and the screen's views as the hand-over
// sees them, making local pages on request.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/layout/ModeSlots.h"
#include "browser/session/RemoteSessionHandover.h"
#include "browser/tabs/UIWebViewBrowser.h"
#include "session/UIRemoteViewBrowser.h"

namespace browsertests {

using tandor::BrowserObject;

using Log = std::vector<std::string>;

// A session view that records what it is asked to send; it never connects.
class RecordingSessionView : public tandor::UIRemoteViewBrowser {
 public:
  RecordingSessionView(platform::Rect frame, Log& log) : UIRemoteViewBrowser(frame), log_(log) {}

  void gotoLocation(const std::optional<std::string>& address) override {
    log_.push_back("goto " + address.value_or(""));
  }
  void sendCookies() override { log_.push_back("cookies"); }
  void sendActivateTab(const std::string& id) override { log_.push_back("activate " + id); }
  void sendCloseTab(const std::string& id) override { log_.push_back("close " + id); }
  void disconnect() override { log_.push_back("disconnect"); }
  void stop() override { log_.push_back("stop"); }
  void enterBackground() override { log_.push_back("background"); }
  void enterForeground() override { log_.push_back("foreground"); }
  void startFlashConnection() override { log_.push_back("connect"); }
  void setDelegate(tandor::RemoteConnectionDelegate* delegate) override {
    delegate_ = delegate;
    UIRemoteViewBrowser::setDelegate(delegate);
  }

  tandor::RemoteConnectionDelegate* delegate_ = nullptr;

 private:
  Log& log_;
};

// The screen's views as the hand-over sees them: a view, local pages made on request, and their
// answers.
struct RecordingScreen : tandor::SessionHandoverView {
  explicit RecordingScreen(tandor::TabsModel& model) : tabs(model) {}

  platform::View* screenView() override { return screen.get(); }
  void initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool) override {
    auto page = std::make_shared<tandor::UIWebViewBrowser>(platform::Rect{0, 0, 320, 400});
    tab.setBrowser(page);
    screen->addSubview(page);
    ran.push_back("local page " + tab.weburl());
  }
  void redrawActiveMode() override {}
  void redrawCurrentView() override {}
  int activemode() const override { return mode; }
  void closeFindBar() override {}
  void showGamingKeyboard() override {}
  void showTouchMouseMode() override { ran.push_back("touch mode"); }
  void deactivateAds() override {}
  int popupBlocker() const override { return blocker; }
  void showMessage(const std::string& text) override { messages.push_back(text); }
  bool targetLoadRequestUrlTarget(platform::WebView*, const std::string& url, const std::string& target) override {
    auto tab = BrowserObject::initWithUrlAndTitle(url, "");
    tab->setTarget(target);
    initBrowserObjectWithWebViewAndAlwaysReload(*tab, true);
    tabs.append(tab);
    tabs.active()->setIsActiveView(false);
    tab->setIsActiveView(true);
    tabs.activate(tab);
    return true;
  }

  tandor::TabsModel& tabs;
  std::shared_ptr<platform::View> screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  int mode = tandor::kViewModeTabs;
  int blocker = 1;
  Log ran;
  std::vector<std::string> messages;
};

}  // namespace browsertests
