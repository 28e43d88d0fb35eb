#pragma once
// The server's tabs that a session view has announced to the browser, and its report of a
// page of one of them (the server's "go"), which both engines make the same way: "updateUI",
// then "addNewTargetPage" for a tab not announced yet, then "updateTargetPage", each with the
// page under "browserLocation". A new tab beyond the bounds of RemoteTabBound is not announced.
#include <set>
#include <string>

#include "common/SharedNotifications.h"
#include "session/RemoteTabBound.h"

namespace tandor {

class RemoteTabList {
 public:
  // Posts the page's report with `poster` as the object; false, and nothing posted or recorded,
  // when the page opens a tab that the bounds refuse (the view closes it on the server).
  bool report(const void* poster, const BrowserLocation& page);
  // The tab was closed: a later report of it announces it again.
  void forget(const std::string& tabId) { open_.erase(tabId); }
  const std::set<std::string>& open() const { return open_; }

 private:
  std::set<std::string> open_;
  RemoteTabBound bound_;
};

}  // namespace tandor
