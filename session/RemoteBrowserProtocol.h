#pragma once
// The operations that make a remote session usable as a browser tab: navigation and tabs by
// text command, cookies, the session's life (connect, disconnect, background, foreground),
// keys, mouse mode and layout, and the fields the browser keeps on the session view while it switches.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/Reachability.h"
#include "platform/ui/Geometry.h"

namespace platform {
class View;
}

namespace tandor {

class BlackListManager;
class RemoteConnectionDelegate;
class SessionTab;

class RemoteBrowserProtocol {
 public:
  virtual ~RemoteBrowserProtocol() = default;
  virtual void gotoLocation(const std::optional<std::string>& address) = 0;
  virtual void sendCookies() = 0;
  virtual void requestCookies() = 0;
  virtual void sendActivateTab(const std::string& tabId) = 0;
  virtual void sendCloseTab(const std::string& tabId) = 0;
  virtual void sendNewTab(const std::string& tabId) = 0;
  virtual void disconnect() = 0;
  virtual void stop() = 0;
  virtual void enterBackground() = 0;
  virtual void enterForeground() = 0;
  virtual void startFlashConnection() = 0;
  virtual void delKeyTyped() = 0;
  virtual void backspaceKeyTyped() = 0;
  // Keys from the browser's session controls: text typed (only while the keyboard view is
  // first responder) or sent as it is, action keys down or up, Tab, Escape, an arrow
  // (1 left, 2 up, 3 down, 4 right) and the modifier flags.
  virtual void keyTyped(const std::string& text) = 0;
  virtual void sendKeyTyped(const std::string& text) = 0;
  virtual void sendActionKeyPressed(std::uint32_t code, bool pressed) = 0;
  virtual void tabKeyTyped() = 0;
  virtual void escKeyTyped() = 0;
  virtual void specialKeyTyped(int code) = 0;
  virtual void flagsChanged(std::uint32_t flags) = 0;
  virtual void setMouseMode(int mode) = 0;
  virtual void resizeFrame(platform::Rect frame) = 0;
  virtual void resetInterationTimer() = 0;
  virtual void setDelegate(RemoteConnectionDelegate* delegate) = 0;

  // The fields the browser keeps on the session view while it switches (the same for every
  // engine, so kept here once). The site-list manager is handed over and kept but not used.
  std::shared_ptr<BlackListManager> blacklistManager() const { return blacklistManager_; }
  void setBlacklistManager(std::shared_ptr<BlackListManager> manager) { blacklistManager_ = std::move(manager); }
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
  // Whether the device reaches the network through a mobile one, read from its interfaces once
  // for this session view: every drawing start shows the bandwidth setting of that network.
  bool onMobileNetwork() {
    if (!onMobileNetwork_)
      onMobileNetwork_ = platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN;
    return *onMobileNetwork_;
  }

 protected:
  std::shared_ptr<BlackListManager> blacklistManager_;
  std::shared_ptr<SessionTab> browserObject_;
  std::shared_ptr<platform::View> oldWebView_;
  std::shared_ptr<platform::View> dimView_;
  std::shared_ptr<platform::View> activityFlashIndicator_;
  std::shared_ptr<platform::View> flashMessage_;
  double cloudStartTime_ = 0;
  double cloudEndTime_ = 0;
  std::optional<bool> onMobileNetwork_;
};

}  // namespace tandor
