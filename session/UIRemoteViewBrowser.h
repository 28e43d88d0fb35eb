#pragma once
// The session view that the browser puts into a tab: it navigates, reloads and stops by text
// command, keeps the remote page's loading state, mirrors cookies both ways, follows the
// server's remote tabs and turns the server's browser commands into the browser's
// notifications.
#include <memory>
#include <set>
#include <string>

#include "session/BrowserProtocol.h"
#include "session/RemoteBrowserProtocol.h"
#include "session/RemoteConnection.h"
#include "session/RemoteTabList.h"
#include "session/SessionTab.h"

namespace tandor {

class UIRemoteViewBrowser : public RemoteConnection, public RemoteBrowserProtocol, public BrowserProtocol {
 public:
  // Every server cookie lives until this moment (seconds since 1970).
  static constexpr double kCookieEndOfLife = 2000000000.0;
  // The remote tabs a session may have open at once, and may open in all (RemoteTabBound).
  static constexpr std::size_t kMaxRemoteTabs = RemoteTabBound::kMaxOpen;
  static constexpr std::size_t kMaxRemoteTabsOpened = RemoteTabBound::kMaxOpened;

  explicit UIRemoteViewBrowser(platform::Rect frame);
  ~UIRemoteViewBrowser() override;

  // RemoteBrowserProtocol.
  void gotoLocation(const std::optional<std::string>& address) override;
  void sendCookies() override;
  void requestCookies() override {}
  void sendActivateTab(const std::string& tabId) override;
  void sendCloseTab(const std::string& tabId) override;
  void sendNewTab(const std::string& tabId) override;
  void disconnect() override;
  void stop() override {}
  void enterBackground() override { RemoteConnection::enterBackground(); }
  void enterForeground() override {}
  void startFlashConnection() override { connect(); }
  void delKeyTyped() override {}
  void backspaceKeyTyped() override {}
  void keyTyped(const std::string& text) override { keys().keyTyped(text); }
  void sendKeyTyped(const std::string& text) override { keys().sendKeyTyped(text); }
  void sendActionKeyPressed(std::uint32_t code, bool pressed) override { keys().sendActionKeyPressed(code, pressed); }
  void tabKeyTyped() override { keys().sendTabKey(); }
  void escKeyTyped() override { keys().sendEscapeKey(); }
  void specialKeyTyped(int code) override { keys().sendArrowKeyCode(code); }
  // Modifier changes send nothing from this face.
  void flagsChanged(std::uint32_t) override {}
  void setMouseMode(int mode) override { RemoteConnection::setMouseMode(mode); }
  void resizeFrame(platform::Rect frame) override;
  void resetInterationTimer() override { RemoteConnection::resetInterationTimer(); }
  void setDelegate(RemoteConnectionDelegate* delegate) override { RemoteConnection::setDelegate(delegate); }

  // BrowserProtocol.
  void loadRequest(const std::string& url) override { gotoLocation(url); }
  void loadHTMLStringBaseURL(const std::string&, const std::string&) override {}
  void reload() override;
  void stopLoading() override;
  void goBack() override {}
  void goForward() override {}
  bool isLoading() const override { return currentState_; }
  std::string stringByEvaluatingJavaScriptFromString(const std::string&) override { return "0"; }

  // Sends the device's cookies and "pk" at every drawing start.
  void startedDrawing(RemoteConnection& sender) override;
  // The server's browser commands, which this view's own connection hands it.
  void commandReceivedFromServer(RemoteConnection& sender, const ServerCommand& command) override;

  const std::set<std::string>& currentTabs() const { return remoteTabs_.open(); }
  const std::set<std::string>& closedTabs() const { return closedTabs_; }

 private:
  void hasInteraction();
  void storeServerCookie(const struct ServerCookie& cookie);
  void showRemotePage(const BrowserLocation& page);

  bool currentState_ = false;
  RemoteTabList remoteTabs_;
  std::set<std::string> closedTabs_;
};

}  // namespace tandor
