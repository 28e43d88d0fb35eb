#include "session/framebuffer/UIFlashViewBrowser.h"

#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/net/CookieStore.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "session/wire/DeviceCommand.h"
#include "session/wire/ServerCommand.h"

namespace tandor {

UIFlashViewBrowser::~UIFlashViewBrowser() {
  for (auto* view : {&activityFlashIndicator_, &flashMessage_, &dimView_}) {
    if (*view) (*view)->removeFromSuperview();
  }
}

void UIFlashViewBrowser::sendCommand(const std::string& text) {
  // Dropped while there is no connection yet (the profile is still awaited).
  if (connection()) connection()->sendCommand(text);
}

EventFilter* UIFlashViewBrowser::eventFilter() const { return connection() ? &connection()->eventFilter() : nullptr; }

void UIFlashViewBrowser::reload() { sendCommand(DeviceCommand::reload()); }
void UIFlashViewBrowser::stopLoading() { sendCommand(DeviceCommand::stopLoading()); }

void UIFlashViewBrowser::gotoLocation(const std::optional<std::string>& address) {
  if (address) sendCommand(DeviceCommand::gotoLocation(*address));
}

void UIFlashViewBrowser::sendCookies() {
  for (const auto& cookie : platform::CookieStore::shared().cookies()) sendCommand(DeviceCommand::cookie(cookie));
  sendCommand(DeviceCommand::pageReady());
}

void UIFlashViewBrowser::sendActivateTab(const std::string& tabId) { sendCommand(DeviceCommand::activateTab(tabId)); }

void UIFlashViewBrowser::sendCloseTab(const std::string& tabId) {
  sendCommand(DeviceCommand::closeTab(tabId));
  remoteTabs_.forget(tabId);
}

void UIFlashViewBrowser::sendNewTab(const std::string& tabId) { sendCommand(DeviceCommand::newTab(tabId)); }

void UIFlashViewBrowser::keyTyped(const std::string& text) {
  if (auto* filter = eventFilter()) filter->keyTyped(text);
}
void UIFlashViewBrowser::sendActionKeyPressed(std::uint32_t code, bool pressed) {
  if (auto* filter = eventFilter()) filter->sendActionKeyPressed(static_cast<std::int32_t>(code), pressed);
}
void UIFlashViewBrowser::tabKeyTyped() {
  if (auto* filter = eventFilter()) filter->tabKeyTyped();
}
void UIFlashViewBrowser::escKeyTyped() {
  if (auto* filter = eventFilter()) filter->escKeyTyped();
}
void UIFlashViewBrowser::delKeyTyped() {
  if (auto* filter = eventFilter()) filter->delKeyTyped();
}
void UIFlashViewBrowser::backspaceKeyTyped() {
  if (auto* filter = eventFilter()) filter->backspaceKeyTyped();
}
void UIFlashViewBrowser::specialKeyTyped(int code) {
  if (auto* filter = eventFilter()) filter->specialKeyTyped(static_cast<std::uint32_t>(code));
}
void UIFlashViewBrowser::flagsChanged(std::uint32_t flags) {
  if (auto* filter = eventFilter()) filter->flagsChanged(flags);
}
void UIFlashViewBrowser::setMouseMode(int mode) {
  if (auto* scroller = getScrollerView()) scroller->setMouseMode(mode);
}

void UIFlashViewBrowser::startedDrawing(RFBConnection& connection) {
  sendCookies();
  VNCView::startedDrawing(connection);
}

void UIFlashViewBrowser::handleServerCommand(const ServerCommand& parsed) {
  auto& center = platform::NotificationCenter::defaultCenter();
  switch (parsed.kind) {
    case ServerCommandKind::ShowKeyboard: center.post(kShowKeyboardNotification, this); break;
    case ServerCommandKind::HideKeyboard: center.post(kHideKeyboardNotification, this); break;
    case ServerCommandKind::SetCookie: storeCookie(parsed.cookie); break;
    case ServerCommandKind::PageReady:
      // The server hears the view's size again, then the tab's address.
      resizeFrame(frame());
      sendCommand(DeviceCommand::gotoLocation(browserObject_ ? browserObject_->weburl() : std::string()));
      break;
    case ServerCommandKind::PageLocation: updateTab(parsed.page); break;
    case ServerCommandKind::PageLoading: currentState_ = true; break;
    case ServerCommandKind::PageStopped: currentState_ = false; break;
    case ServerCommandKind::BrowserStatus: updateBrowserSize(parsed.text); break;
    default: break;  // too short for its row, or none of this engine's commands
  }
}

// This engine's server sends a cookie as its own browser holds it: the domain as written (a
// leading "." is part of it) and the expiry as the cookie's own end. The newer engine's server
// is not read that way (UIRemoteViewBrowser::storeServerCookie drops the dot and gives every
// cookie one fixed end), so the two views store a "ck" line differently on purpose.
void UIFlashViewBrowser::storeCookie(const ServerCookie& fields) {
  platform::Cookie cookie;
  cookie.domain = fields.domain;
  cookie.path = fields.path;
  cookie.name = fields.name;
  cookie.value = fields.value;
  cookie.secure = fields.secure == "true";
  // A session cookie lives as long as the session; its expiry field (0) is not a date.
  if (fields.session != "true") cookie.expiresDate = platform::text::doubleValue(fields.expiry);
  platform::CookieStore::shared().setCookie(cookie);
}

void UIFlashViewBrowser::updateTab(const BrowserLocation& page) {
  setHidden(false);
  // A refused tab is closed on the server, and not recorded: its next report is weighed again.
  if (!remoteTabs_.report(this, page)) sendCommand(DeviceCommand::closeTab(page.tabId));
}

void UIFlashViewBrowser::updateBrowserSize(const std::string& text) {
  auto numbers = platform::text::split(text, ",");
  if (numbers.size() < 4) return;
  if (auto* scroller = getScrollerView()) {
    scroller->updateBrowserSizeWithMaxXMaxYCurrentXCurrentY(
        platform::text::intValue(numbers[0]), platform::text::intValue(numbers[1]),
        platform::text::intValue(numbers[2]), platform::text::intValue(numbers[3]));
  }
}

}  // namespace tandor
