// The server's browser windows as tabs: a window the server opens becomes a tab named
// "flashtarget<id>" (or is closed, or shown in the current tab, by the pop-up setting), page
// changes reach the tab of their window, and the one session view moves to whichever remote
// tab has the focus.
#include <algorithm>

#include "browser/BrowserViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/net/Url.h"

namespace tandor {

namespace {

// Keeps the local tabs in step with the browser windows of a remote session. A report carries an
// address, a title and a window id, and the id is tied to a tab through the tab's target, the
// prefix followed by the id. The session has a single view, theView_, which switchFlashSessionTab
// takes from its present tab and gives to the active one. Window "0" is treated apart: it opens no
// new tab here, and it is blanked instead of closed. When the last remote tab goes, the session is
// stopped or parked under a timer.
constexpr int kPopupBlockerOn = 0;

// The address, title and remote tab id of a "browserLocation" report; nullopt without one.
std::optional<std::vector<std::string>> browserLocation(const platform::Dictionary& userInfo) {
  auto found = userInfo.find(kBrowserLocationKey);
  if (found == userInfo.end() || !found->second.isArray()) return std::nullopt;
  std::vector<std::string> fields;
  // A field with no text form becomes an empty string instead of being skipped, so address, title
  // and id stay at indexes 0, 1 and 2.
  for (const auto& field : found->second.array()) fields.push_back(field.stringValue().value_or(""));
  return fields;
}

// The address as the tab records it: the URL's text when the text makes one, else the text.
std::string pageAddress(const std::string& text) {
  auto url = platform::Url::parse(text);
  return url ? url->string() : text;
}

}  // namespace

void BrowserViewController::addNewTargetPage(const platform::Dictionary& userInfo) {
  auto fields = browserLocation(userInfo);
  // The id is the third field and decides every later step, so a shorter report is dropped.
  if (!fields || fields->size() < 3) return;
  const std::string& id = (*fields)[2];
  if (id == "0") return;
  const std::string address = pageAddress((*fields)[0]);
  auto* running = session();
  if (settings_->popupBlocker() <= kPopupBlockerOn) {
    if (!running) return;
    showMessage(platform::localized(
        "Popup from website blocked. You can turn popup block off in\r\nSettings->Browser->Popup blocker"));
    // The window already exists on the server, so blocking it means closing it there as well.
    running->sendCloseTab(id);
    return;
  }
  if (activemode_ != kViewModeTabs) {
    showMessage(platform::localized(
        "Website opened popup. To open popup in new tab, you must be in Tab View. Go to Settings->Tabs."));
    // Outside tab view no tab is added; the session is told to activate the new window, which then
    // shows in the view it already has.
    if (running) running->sendActivateTab(id);
    return;
  }
  auto active = activeBrowserObject();
  auto* content = active ? dynamic_cast<platform::WebView*>(active->browser().get()) : nullptr;
  targetLoadRequestUrlTarget(content, address, kFlashTargetPrefix + id);
  // Has to follow the load request, because it hands the session view to whichever tab is active
  // at this moment.
  switchFlashSessionTab();
  showMessage(platform::localized(
      "Popup from website opening in new tab. You can block popups in \r\nSettings->Browser->Popup blocker"));
}

void BrowserViewController::updateTargetPage(const platform::Dictionary& userInfo) {
  auto fields = browserLocation(userInfo);
  // A report without both an address and a title has nothing to record.
  if (!fields || fields->size() < 2) return;
  // A report without an id is taken to be about window "0", so an address and title alone update
  // the tab whose target is the prefix plus "0".
  const std::string id = fields->size() >= 3 ? (*fields)[2] : "0";
  const std::string address = pageAddress((*fields)[0]);
  const std::string target = kFlashTargetPrefix + id;
  // The loop runs over a copy of the list, so whatever the change notice sets off cannot disturb
  // the iteration.
  auto tabs = tabs_.tabs();
  for (auto& tab : tabs) {
    if (tab->target() != target) continue;
    tab->updateLocationWithUrlAndTitle(address, (*fields)[1]);
    tabs_.notifyTabsChanged();
  }
}

void BrowserViewController::switchFlashSessionTab() {
  if (findInPage_.isOpen()) closeSearchBox();
  auto active = activeBrowserObject();
  if (!active) return;
  // The active tab is already in flash mode, so no view has to move and no activation is sent.
  if (active->isFlashMode()) {
    tabs_.notifyTabsChanged();
    return;
  }
  // The timer may be running from parkHiddenSession; the session is wanted again, so its timeout
  // must not fire.
  flashTimer_.stop();
  // Read before the views are redrawn and the loop below drops page views, since the active tab
  // may lose its own there.
  platform::Rect frame = active->browser() ? active->browser()->frame() : platform::Rect();
  redrawViews(activemode_);
  if (theView_) {
    auto tabs = tabs_.tabs();
    for (auto& tab : tabs) {
      if (tab->browser() == theView_) {
        takeSessionViewFromTab(*tab);
      } else if (tab->target() && tab->target()->starts_with(kFlashTargetPrefix) && tab->browser()) {
        // Remote tabs that do not hold the session view give up their local page view; the active
        // tab gets theView_ after the loop.
        dropPageView(tab->browser());
        tab->setBrowser(nullptr);
      }
    }
    theView_->setFrame(frame);
    session()->enterForeground();
    active->setBrowser(theView_);
    showGamingKeyboard();
  }
  if (auto* running = session()) {
    running->setBrowserObject(active);
    std::string id = active->target().value_or("");
    // Strips the prefix to leave the server's id: "flashtarget12" becomes "12". A tab without a
    // target sends an empty id.
    for (auto at = id.find(kFlashTargetPrefix); at != std::string::npos; at = id.find(kFlashTargetPrefix)) {
      id.erase(at, std::string(kFlashTargetPrefix).size());
    }
    running->sendActivateTab(id);
  }
  redrawCurrentView();
  tabs_.notifyTabsChanged();
}

void BrowserViewController::leaveSessionOfDeletedTab(const std::shared_ptr<BrowserObject>& tab) {
  bool remote = tab->target() && tab->target()->starts_with(kFlashTargetPrefix);
  if (!theView_ || !(tab->isFlashMode() || remote)) return;
  // The tab being deleted is left out of the search, so the answer is the same whether or not it
  // is still in the list.
  bool otherRemote = std::any_of(tabs_.tabs().begin(), tabs_.tabs().end(), [&](const auto& other) {
    return other != tab && other->target() && other->target()->starts_with(kFlashTargetPrefix);
  });
  if (!otherRemote) {
    if (tab == activeBrowserObject()) {
      stopFlashSession();
    } else {
      parkHiddenSession(*tab);
    }
  }
  // theView_ is tested again because stopping the session above may have let it go.
  if (!theView_ || !tab->target() || !tab->target()->starts_with(kFlashTargetPrefix)) return;
  std::string id = tab->target()->substr(std::string(kFlashTargetPrefix).size());
  if (id == "0") {
    session()->gotoLocation(std::string(kBlankPage));
  } else {
    session()->sendCloseTab(id);
  }
}

void BrowserViewController::parkHiddenSession(const BrowserObject& tab) {
  // The address is saved before the session is sent to the blank page.
  lastFlashSessionURL_ = tab.weburl();
  session()->enterBackground();
  session()->gotoLocation(std::string(kBlankPage));
  theView_->removeFromSuperview();
  theView_->setHidden(true);
  // If no tab takes the session back in time, handleFlashTimer runs; switchFlashSessionTab stops
  // this timer.
  flashTimer_.start(kParkedSessionSeconds, false, [this] { handleFlashTimer(); });
  cleanUpFlashSessions();
}

void BrowserViewController::closeTab(const std::string& tabId) {
  if (auto* running = session()) running->sendCloseTab(tabId);
}

}  // namespace tandor
