// The browser screen's controls: what each of its bars' buttons does, and on which event.
#include "browser/BrowserViewController.h"
#include "common/ControlTable.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

void BrowserViewController::connectChromeControls() {
  using namespace platform;
  const auto& c = chrome_;
  constexpr unsigned tap = ControlEventTouchUpInside;
  constexpr unsigned releasedElsewhere = ControlEventTouchUpOutside | ControlEventTouchCancel;
  wireControls({
      // Back steps back on a tap; held for a second it lists the tab's history instead.
      {c.activeWebViewBackButton, ControlEventTouchDown, [this] { showBackButtonHistory(); }},
      {c.activeWebViewBackButton, tap, [this] { backbuttonPressed(); }},
      {c.activeWebViewBackButton, releasedElsewhere, [this] { backButtonReleasedElsewhere(); }},
      {c.fullScreenBackButton, tap, [this] { backbuttonPressed(); }},
      {c.activeWebViewForwardButton, tap, [this] { forwardbuttonPressed(); }},
      {c.refreshButton, tap, [this] { refreshButtonPressed(); }},
      {c.stopButton, tap, [this] { stopButtonPressed(); }},
      {c.bookmarkButton, tap, [this] { addNewWebPageButtonPressed(); }},
      {c.settingsButton, tap, [this] { displaySettingsButtonPressed(); }},
      {c.plusButton, tap, [this] { addNewWebPage(); }},
      {c.webPagesButton, tap, [this] { displayActiveWebPageButtonPressed(true); }},
      {c.urlToggleButton, tap, [this] { urlTogglePressed(); }},
      {c.fullScreenButton, tap, [this] { fullScreenMode(); }},
      {c.downsizeButton, tap, [this] { normalScreenMode(); }},
      {c.downloadButton, tap, [this] { NotificationCenter::defaultCenter().post(kShowDownloadManagerNotification, this); }},
      {c.flashButton, tap, [this] { startFlashSession(); }},
      {c.webModeButton, tap, [this] { stopFlashSession(); }},
      {c.keyboardButton, tap, [this] { keyboardToolbarButtonPressed(); }},
      {c.iPhoneKeyboardButton, tap, [this] { keyboardToolbarButtonPressed(); }},
      {c.mouseModeToggleButton, tap, [this] { mouseModeTogglePressed(); }},
      {c.mouseModeButton, ControlEventValueChanged, [this] { mouseModePressed(); }},
  });
}

void BrowserViewController::backButtonReleasedElsewhere() {
  backButtonTimer_.stop();
  historyShown_ = false;
}

}  // namespace tandor
