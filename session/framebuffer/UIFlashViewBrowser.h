#pragma once
// The framebuffer engine's session view as a browser tab: the browser's navigation, tab and key
// operations become this engine's text commands and input; the device's cookies go to the
// server when it starts drawing; the server's commands become browser notifications
// ("showKeyboard", "hideKeyboard", "updateUI", "addNewTargetPage", "updateTargetPage"), the
// cookie store, the loading state and the scroller's page extent.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "session/BrowserProtocol.h"
#include "session/SessionTab.h"
#include "session/framebuffer/VNCView.h"

namespace tandor {

struct RemotePage;
struct ServerCookie;

class UIFlashViewBrowser : public VNCView, public BrowserProtocol {
 public:
  explicit UIFlashViewBrowser(platform::Rect frame) : VNCView(frame, true) {}
  ~UIFlashViewBrowser() override;

  // BrowserProtocol.
  void loadRequest(const std::string& url) override { gotoLocation(url); }
  void loadHTMLStringBaseURL(const std::string&, const std::string&) override {}
  void reload() override;
  void stopLoading() override;
  void goBack() override {}
  void goForward() override {}
  bool isLoading() const override { return currentState_; }
  std::string stringByEvaluatingJavaScriptFromString(const std::string&) override { return "0"; }

  // The remote browser's operations.
  void gotoLocation(const std::optional<std::string>& address);
  // One "sc..." command per cookie of the shared store, then "pk".
  void sendCookies();
  void requestCookies() {}
  void sendActivateTab(const std::string& tabId);
  void sendCloseTab(const std::string& tabId);
  void sendNewTab(const std::string& tabId);
  void keyTyped(const std::string& text);
  void sendActionKeyPressed(std::uint32_t code, bool pressed);
  void tabKeyTyped();
  void escKeyTyped();
  void delKeyTyped();
  void backspaceKeyTyped();
  void specialKeyTyped(int code);
  void flagsChanged(std::uint32_t flags);
  void setMouseMode(int mode);

  std::shared_ptr<SessionTab> browserObject() const { return browserObject_; }
  void setBrowserObject(std::shared_ptr<SessionTab> tab) { browserObject_ = std::move(tab); }
  std::shared_ptr<platform::View> oldWebView() const { return oldWebView_; }
  void setOldWebView(std::shared_ptr<platform::View> view) { oldWebView_ = std::move(view); }
  std::shared_ptr<platform::View> dimView() const { return dimView_; }
  void setDimView(std::shared_ptr<platform::View> view) { dimView_ = std::move(view); }
  std::shared_ptr<platform::View> activityFlashIndicator() const { return activityFlashIndicator_; }
  void setActivityFlashIndicator(std::shared_ptr<platform::View> view) { activityFlashIndicator_ = std::move(view); }
  std::shared_ptr<platform::View> flashMessage() const { return flashMessage_; }
  void setFlashMessage(std::shared_ptr<platform::View> view) { flashMessage_ = std::move(view); }
  double cloudStartTime() const { return cloudStartTime_; }
  void setCloudStartTime(double seconds) { cloudStartTime_ = seconds; }
  double cloudEndTime() const { return cloudEndTime_; }
  void setCloudEndTime(double seconds) { cloudEndTime_ = seconds; }

  void startedDrawing(RFBConnection& connection) override;
  void commandReceivedFromServer(RFBConnection& connection, const std::string& command) override;

 private:
  void sendCommand(const std::string& text);
  EventFilter* eventFilter() const;
  void storeCookie(const ServerCookie& fields);
  void updateTab(const RemotePage& page);
  void updateBrowserSize(const std::string& text);

  bool currentState_ = false;
  std::shared_ptr<SessionTab> browserObject_;
  std::shared_ptr<platform::View> oldWebView_;
  std::shared_ptr<platform::View> dimView_;
  std::shared_ptr<platform::View> activityFlashIndicator_;
  std::shared_ptr<platform::View> flashMessage_;
  std::set<std::string> currentTabs_;
  double cloudStartTime_ = 0;
  double cloudEndTime_ = 0;
};

}  // namespace tandor
