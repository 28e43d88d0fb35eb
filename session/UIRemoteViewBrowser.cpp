#include "session/UIRemoteViewBrowser.h"

#include <cmath>

#include "common/SharedNotifications.h"
#include "platform/foundation/Clock.h"
#include "platform/net/CookieStore.h"
#include "session/wire/DeviceCommand.h"
#include "session/wire/ServerCommand.h"

namespace tandor {

UIRemoteViewBrowser::UIRemoteViewBrowser(platform::Rect frame) : RemoteConnection(frame) {
  // The browser face sends no modifier changes: Control combinations reach the server as the
  // plain letter.
  keys().setSendsModifierChanges(false);
}

UIRemoteViewBrowser::~UIRemoteViewBrowser() {
  for (auto* view : {&activityFlashIndicator_, &flashMessage_, &dimView_}) {
    if (*view) (*view)->removeFromSuperview();
    view->reset();
  }
}

void UIRemoteViewBrowser::hasInteraction() {
  if (movieDecoder()) movieDecoder()->hasInteraction();
  if (soundPlayer()) soundPlayer()->hasInteraction();
}

void UIRemoteViewBrowser::gotoLocation(const std::optional<std::string>& address) {
  hasInteraction();
  if (address) sendCommand(DeviceCommand::gotoLocation(*address));
}

void UIRemoteViewBrowser::sendCookies() {
  for (const auto& cookie : platform::CookieStore::shared().cookies()) sendCommand(DeviceCommand::cookie(cookie), true);
  sendCommand(DeviceCommand::pageReady());
}

void UIRemoteViewBrowser::sendActivateTab(const std::string& tabId) {
  hasInteraction();
  sendCommand(DeviceCommand::activateTab(tabId));
}

void UIRemoteViewBrowser::sendCloseTab(const std::string& tabId) {
  hasInteraction();
  sendCommand(DeviceCommand::closeTab(tabId));
  remoteTabs_.forget(tabId);
  closedTabs_.insert(tabId);
}

void UIRemoteViewBrowser::sendNewTab(const std::string& tabId) {
  hasInteraction();
  sendCommand(DeviceCommand::newTab(tabId));
}

void UIRemoteViewBrowser::disconnect() { terminateConnection(EndReason::kUserInitiated); }

void UIRemoteViewBrowser::resizeFrame(platform::Rect frame) {
  videoActive();
  setFrame(frame);
  resize();
}

void UIRemoteViewBrowser::reload() {
  hasInteraction();
  sendCommand(DeviceCommand::reload());
}

void UIRemoteViewBrowser::stopLoading() {
  hasInteraction();
  sendCommand(DeviceCommand::stopLoading());
}

void UIRemoteViewBrowser::startedDrawing(RemoteConnection& sender) {
  sendCookies();
  RemoteConnection::startedDrawing(sender);
}

void UIRemoteViewBrowser::commandReceivedFromServer(RemoteConnection&, const ServerCommand& matched) {
  switch (matched.kind) {
    case ServerCommandKind::SetCookie: storeServerCookie(matched.cookie); break;
    case ServerCommandKind::PageReady:
      resize();
      gotoLocation(browserObject_ ? std::optional<std::string>(browserObject_->weburl()) : std::nullopt);
      break;
    case ServerCommandKind::PageLocation: showRemotePage(matched.page); break;
    case ServerCommandKind::PageLoading: currentState_ = true; break;
    case ServerCommandKind::PageStopped: currentState_ = false; break;
    case ServerCommandKind::FullScreen:
      platform::NotificationCenter::defaultCenter().post(kFullScreenSwitchNotification, this);
      break;
    default: break;
  }
}

// Of this engine's "ck" line only the domain, path, name, value and secure fields are read: the
// cookie gets the domain without its leading "." and one fixed end of life, whatever the
// HTTP-only, session and expiry fields say. The older engine's view keeps its server's domain
// and expiry as sent (UIFlashViewBrowser::storeCookie): the two servers mean different things.
void UIRemoteViewBrowser::storeServerCookie(const ServerCookie& fields) {
  platform::Cookie cookie;
  cookie.version = "1";
  cookie.domain = fields.domain.starts_with(".") ? fields.domain.substr(1) : fields.domain;
  cookie.path = fields.path;
  cookie.name = fields.name;
  cookie.value = fields.value;
  cookie.secure = fields.secure == "true";
  // The maximum age counts whole seconds from now, so the cookie ends at the fixed moment.
  double now = platform::Clock::wallSeconds();
  cookie.expiresDate = now + std::trunc(kCookieEndOfLife - now);
  platform::CookieStore::shared().setCookie(cookie);
}

void UIRemoteViewBrowser::showRemotePage(const BrowserLocation& page) {
  setHidden(false);
  if (closedTabs_.count(page.tabId)) return;
  // A refused tab is not recorded as closed: the refused ids would pile up as the open ones do not.
  if (!remoteTabs_.report(this, page)) sendCommand(DeviceCommand::closeTab(page.tabId));
}

}  // namespace tandor
