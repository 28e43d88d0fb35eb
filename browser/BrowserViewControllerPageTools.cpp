// The browser screen's page tools, asked for by the settings screen and the find bar: the
// notifications that ask for them, the find bar's place. Their work is find in
// page's and the page tools'.
#include "browser/BrowserViewControllerMembers.h"

#include "browser/lists/BrowserListProvider.h"
#include "platform/foundation/Bundle.h"

namespace tandor {

// Turns notifications from the settings screen and the find bar into calls on the browser screen,
// and passes the screen's find and page-launch methods on to the member objects that do the work.
// Control runs from a notification to a public method of the screen and from there to findInPage_
// or pageTools_. What addObserver returns is appended to observers_, which is not emptied here, so
// a second call would add a second set of registrations.
void BrowserViewController::Members::registerPageToolObservers() {
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on("bookmarkAdded", [this](auto&) { screen_.addBookMark(); });
  on("bookmarkSelected", [this](auto&) { screen_.selectBookMark(); });
  on(kCancelBookmarkNotification, [this](auto&) { screen_.displayNewWebPageButtonPressed(false); });
  on(kPublishURLToFBNotification, [this](auto&) { screen_.publishURLFacebook(); });
  on("printWebPage", [this](auto&) { screen_.printWebPage(); });
  on("selectLocation", [this](auto&) { screen_.selectLocation(); });
  // This request and "aboutus" pass on the notification's own name, because launchWebPage tells
  // them apart by that name.
  on(kHouseAdClickedNotification, [this](const platform::Notification& n) { screen_.launchWebPage(n.name); });
  on("aboutus", [this](const platform::Notification& n) { screen_.launchWebPage(n.name); });
  on("searchText", [this](auto&) { screen_.searchText(); });
  on("fontSizeChanged", [this](auto&) { screen_.fontSizeChanged(); });
}

// --- Find in page -------------------------------------------------------------------------

void BrowserViewController::searchText() { m_->findInPage_.searchText(); }

int BrowserViewController::highlightAllOccurencesOfStringWebViewer(const std::string& text, BrowserProtocol* webView) {
  return m_->findInPage_.highlightAllOccurencesOfStringWebViewer(text, webView);
}

void BrowserViewController::searchTextForward() { m_->findInPage_.searchTextForward(); }

void BrowserViewController::searchTextBackward() { m_->findInPage_.searchTextBackward(); }

void BrowserViewController::setSearchTextButton() { m_->findInPage_.setSearchTextButton(); }

void BrowserViewController::removeAllHighlights(BrowserProtocol& webView) {
  m_->findInPage_.removeAllHighlights(webView);
}

// Reduces the name to a flag: the house ad's notification gives true, while any other name, such
// as "aboutus", gives false.
void BrowserViewController::launchWebPage(const std::string& name) {
  m_->pageTools_.launchWebPage(name == kHouseAdClickedNotification);
}

}  // namespace tandor
