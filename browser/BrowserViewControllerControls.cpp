// The browser screen's controls: which command each of its bars' buttons runs, and on which
// event; the command controller decides whether each command is enabled and what it does.
#include "browser/BrowserViewController.h"
#include "browser/commands/BrowserCommandController.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

void BrowserViewController::connectChromeControls() {
  using namespace platform;
  using Command = BrowserCommand;
  const auto& c = chrome_;
  constexpr unsigned tap = ControlEventTouchUpInside;
  constexpr unsigned releasedElsewhere = ControlEventTouchUpOutside | ControlEventTouchCancel;
  commands_.wire({
      // Back steps back on a tap; held for a second it lists the tab's history instead.
      {c.activeWebViewBackButton, ControlEventTouchDown, Command::BackHold},
      {c.activeWebViewBackButton, tap, Command::Back},
      {c.activeWebViewBackButton, releasedElsewhere, Command::BackReleasedElsewhere},
      {c.fullScreenBackButton, tap, Command::Back},
      {c.activeWebViewForwardButton, tap, Command::Forward},
      {c.refreshButton, tap, Command::Reload},
      {c.stopButton, tap, Command::Stop},
      {c.bookmarkButton, tap, Command::Bookmarks},
      {c.settingsButton, tap, Command::Settings},
      {c.plusButton, tap, Command::NewTab},
      {c.webPagesButton, tap, Command::WebPages},
      {c.urlToggleButton, tap, Command::AddressToggle},
      {c.fullScreenButton, tap, Command::FullScreen},
      {c.downsizeButton, tap, Command::NormalScreen},
      {c.downloadButton, tap, Command::Downloads},
      {c.flashButton, tap, Command::StartSession},
      {c.webModeButton, tap, Command::StopSession},
      {c.keyboardButton, tap, Command::SessionKeyboard},
      {c.iPhoneKeyboardButton, tap, Command::SessionKeyboard},
      {c.mouseModeToggleButton, tap, Command::MouseModeToggle},
      {c.mouseModeButton, ControlEventValueChanged, Command::MouseMode},
  });
  commands_.bind(Command::Back, {c.activeWebViewBackButton, c.fullScreenBackButton});
  commands_.bind(Command::Forward, {c.activeWebViewForwardButton});
}

void BrowserViewController::backButtonReleasedElsewhere() {
  addressBar_.endBackButtonHold();
}

void BrowserViewController::showDownloadManager() {
  platform::NotificationCenter::defaultCenter().post(kShowDownloadManagerNotification, this);
}

void BrowserViewController::tabsModelTabsChanged() { refreshToolbar(); }

void BrowserViewController::refreshToolbar() {
  // Before the screen has its bars there is nothing to bring up to date.
  if (chrome_.urlTextField) updateUI();
  sessionKeyboardFollowsShownTab();
}

}  // namespace tandor
