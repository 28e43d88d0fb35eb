/*
 * Decides whether a page's tab is new and admitted before it posts or records, so a refusal
 * returns with the set of open tabs unchanged.
 */
#include "session/RemoteTabList.h"

#include "platform/foundation/NotificationCenter.h"

namespace tandor {

bool RemoteTabList::report(const void* poster, const BrowserLocation& page) {
  // Tab "0" never counts as new: its pages skip the bounds and the announcement.
  const bool newTab = page.tabId != "0" && !open_.count(page.tabId);
  if (newTab && !bound_.admit(open_.size())) return false;
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kUpdateUINotification, poster);
  const platform::Dictionary userInfo = browserLocationUserInfo(page);
  if (newTab) {
    open_.insert(page.tabId);
    center.post(kAddNewTargetPageNotification, poster, userInfo);
  }
  center.post(kUpdateTargetPageNotification, poster, userInfo);
  return true;
}

}  // namespace tandor
