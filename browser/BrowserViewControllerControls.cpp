// The browser screen's side of its bars: the downloads it is asked to show, and the bars kept in
// step with the active tab and the screen's mode.
#include "browser/BrowserViewControllerMembers.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/NotificationCenter.h"

namespace tandor {

void BrowserViewController::Members::tabsModelTabsChanged() { refreshToolbar(); }

void BrowserViewController::Members::refreshToolbar() {
  // Before the screen has its bars there is nothing to bring up to date.
  if (chrome_.urlTextField) screen_.updateUI();
  sessionKeyboardFollowsShownTab();
}

}  // namespace tandor
