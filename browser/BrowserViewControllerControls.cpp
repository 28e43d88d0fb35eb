// The browser screen's controls: which command each of its bars' buttons runs, and on which
// event; the command controller decides whether each command is enabled and what it does.
#include "browser/BrowserViewController.h"
#include "browser/commands/BrowserCommandController.h"
#include "common/ControlTable.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

void BrowserViewController::connectChromeControls() {
  using namespace platform;
  using Command = BrowserCommand;
  const auto& c = chrome_;
  constexpr unsigned tap = ControlEventTouchUpInside;
  constexpr unsigned releasedElsewhere = ControlEventTouchUpOutside | ControlEventTouchCancel;
  auto run = [this](Command command) { return commands_.action(command); };
  wireControls({
      // Back steps back on a tap; held for a second it lists the tab's history instead.
      {c.activeWebViewBackButton, ControlEventTouchDown, run(Command::BackHold)},
      {c.activeWebViewBackButton, tap, run(Command::Back)},
      {c.activeWebViewBackButton, releasedElsewhere, run(Command::BackReleasedElsewhere)},
      {c.fullScreenBackButton, tap, run(Command::Back)},
      {c.activeWebViewForwardButton, tap, run(Command::Forward)},
      {c.refreshButton, tap, run(Command::Reload)},
      {c.stopButton, tap, run(Command::Stop)},
      {c.bookmarkButton, tap, run(Command::Bookmarks)},
      {c.settingsButton, tap, run(Command::Settings)},
      {c.plusButton, tap, run(Command::NewTab)},
      {c.webPagesButton, tap, run(Command::WebPages)},
      {c.urlToggleButton, tap, run(Command::AddressToggle)},
      {c.fullScreenButton, tap, run(Command::FullScreen)},
      {c.downsizeButton, tap, run(Command::NormalScreen)},
      {c.downloadButton, tap, run(Command::Downloads)},
      {c.flashButton, tap, run(Command::StartSession)},
      {c.webModeButton, tap, run(Command::StopSession)},
      {c.keyboardButton, tap, run(Command::SessionKeyboard)},
      {c.iPhoneKeyboardButton, tap, run(Command::SessionKeyboard)},
      {c.mouseModeToggleButton, tap, run(Command::MouseModeToggle)},
      {c.mouseModeButton, ControlEventValueChanged, run(Command::MouseMode)},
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

void BrowserViewController::tabsModelTabsChanged() {
  // Before the screen has its bars there is nothing to bring up to date.
  if (chrome_.urlTextField) updateUI();
  sessionKeyboardFollowsShownTab();
}

}  // namespace tandor
