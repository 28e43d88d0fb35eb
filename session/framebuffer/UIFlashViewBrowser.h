#pragma once
// The framebuffer engine's session view as a browser tab: the browser's navigation, tab and key
// operations become this engine's text commands and input; the device's cookies go to the
// server when it starts drawing; the server's commands become browser notifications
// ("showKeyboard", "hideKeyboard", "updateUI", "addNewTargetPage", "updateTargetPage"), the
// cookie store, the loading state and the scroller's page extent.
#include <cstddef>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "session/BrowserProtocol.h"
#include "session/RemoteBrowserProtocol.h"
#include "session/RemoteConnectionDelegate.h"
#include "session/RemoteTabList.h"
#include "session/SessionTab.h"
#include "session/framebuffer/VNCView.h"

namespace tandor {

struct ServerCommand;
struct ServerCookie;

class UIFlashViewBrowser : public VNCView, public RemoteBrowserProtocol, public BrowserProtocol {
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
  const std::set<std::string>& currentTabs() const { return remoteTabs_.open(); }
  std::string stringByEvaluatingJavaScriptFromString(const std::string&) override { return "0"; }

  // RemoteBrowserProtocol.
  void gotoLocation(const std::optional<std::string>& address) override;
  // One "sc..." command per cookie of the shared store, then "pk".
  void sendCookies() override;
  void requestCookies() override {}
  void sendActivateTab(const std::string& tabId) override;
  void sendCloseTab(const std::string& tabId) override;
  void sendNewTab(const std::string& tabId) override;
  void disconnect() override { VNCView::disconnect(); }
  void stop() override { VNCView::stop(); }
  void enterBackground() override { VNCView::enterBackground(); }
  void enterForeground() override { VNCView::enterForeground(); }
  void startFlashConnection() override { VNCView::startFlashConnection(); }
  // This engine's event filter types text whoever holds the keyboard, so both typing
  // operations go the same way.
  void keyTyped(const std::string& text) override;
  void sendKeyTyped(const std::string& text) override { keyTyped(text); }
  void sendActionKeyPressed(std::uint32_t code, bool pressed) override;
  void tabKeyTyped() override;
  void escKeyTyped() override;
  void delKeyTyped() override;
  void backspaceKeyTyped() override;
  void specialKeyTyped(int code) override;
  void flagsChanged(std::uint32_t flags) override;
  void setMouseMode(int mode) override;
  void resizeFrame(platform::Rect frame) override { VNCView::resizeFrame(frame); }
  void resetInterationTimer() override { VNCView::resetInterationTimer(); }
  // The browser screen hears this view's start and end through its VNCViewDelegate face.
  using VNCView::setDelegate;
  void setDelegate(RemoteConnectionDelegate* delegate) override { VNCView::setDelegate(delegate); }
  // Clearing the delegate needs no choice between the two faces.
  void setDelegate(std::nullptr_t) { VNCView::setDelegate(nullptr); }

  void startedDrawing(RFBConnection& connection) override;
  void commandReceivedFromServer(RFBConnection&, const ServerCommand& command) override {
    if (delegate()) delegate()->serverCommandReceived(*this, command);
    handleServerCommand(command);
  }

 private:
  void handleServerCommand(const ServerCommand& command);
  void sendCommand(const std::string& text);
  EventFilter* eventFilter() const;
  void storeCookie(const ServerCookie& fields);
  void updateTab(const BrowserLocation& page);
  void updateBrowserSize(const std::string& text);

  bool currentState_ = false;
  RemoteTabList remoteTabs_;
};

}  // namespace tandor
