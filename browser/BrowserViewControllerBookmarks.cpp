// The browser screen's bookmarks: the bookmark list (the bookmark tree with the open tabs and
// the active tab's history at its top) in a popover on the tablet or over the whole screen on
// the phone, and the older flat list with its title alert. A row picked in the list loads its
// page or selects its tab.
#include "browser/BrowserViewControllerMembers.h"

#include <algorithm>

#include "browser/lists/TabViewsProvider.h"
#include "browser/lists/WebHistoryProvider.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"

namespace tandor {

namespace {
constexpr int kBookmarkTitleAlertTag = 10;
constexpr int kBookmarkTitleFieldTag = 10;
constexpr int kOkButton = 1;
const platform::Size kBookmarkPopoverSize{600, 500};
}  // namespace

void BrowserViewController::displayNewWebPageButtonPressed(bool show) {
  if (!show) {
    if (platform::Device::isPad()) {
      if (m_->webpageMgmtPopoverController_) m_->webpageMgmtPopoverController_->dismiss(true);
    } else if (m_->bookmarkList_ && m_->bookmarkList_->isViewLoaded()) {
      m_->bookmarkList_->view()->removeFromSuperview();
    }
    return;
  }
  auto tab = activeBrowserObject();
  auto currentPage = std::make_shared<BookmarkData>(tab ? tab->weburl() : std::string(),
                                                    tab ? tab->webtitle() : std::string(), false, kBookmarkRootPath);
  m_->bookmarkProvider_ = std::make_shared<BookmarkProvider>(kBookmarkRootPath, currentPage, tab, &m_->tabs_);
  bool pad = platform::Device::isPad();
  m_->bookmarkList_ = std::make_shared<ListController>(pad ? "ListController" : "ListControlleriPhone",
                                                       m_->bookmarkProvider_, platform::localized("Bookmarks"));
  m_->bookmarkList_->setDelegate(this);
  m_->bookmarkProvider_->setPresenter(m_->bookmarkList_);
  m_->bookmarkList_->view();
  if (auto* nav = m_->bookmarkList_->listNav()) nav->setNavigationBarHidden(false);
  if (pad) {
    m_->webpageMgmtPopoverController_ = std::make_shared<platform::PopoverController>(m_->bookmarkList_);
    m_->webpageMgmtPopoverController_->setPopoverContentSize(kBookmarkPopoverSize);
    m_->webpageMgmtPopoverController_->presentFromRectInView(m_->chrome_.bookmarkButton->frame(), view().get(),
                                                             platform::PopoverArrowDirectionUp, true);
    return;
  }
  auto& host = *m_->presentingScreen().view();
  m_->bookmarkList_->view()->setFrame(host.bounds());
  host.addSubview(m_->bookmarkList_->view());
}

void BrowserViewController::addNewWebPageButtonPressed() {
  m_->chrome_.urlTextField->resignFirstResponder();
  displayNewWebPageButtonPressed(true);
  m_->simpleTable_->reloadTable();
}

void BrowserViewController::closeBookmark() {
  if (m_->bookmarkList_ && m_->bookmarkList_->isViewLoaded()) m_->bookmarkList_->view()->removeFromSuperview();
}

// --- The older flat list ------------------------------------------------------------------

void BrowserViewController::addBookMark() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  bool known = std::any_of(m_->model_.bookmarks().begin(), m_->model_.bookmarks().end(),
                           [&](const auto& entry) { return entry->weburl() == tab->weburl(); });
  if (known) {
    displayNewWebPageButtonPressed(false);
    auto alert = std::make_shared<platform::AlertView>(
        platform::localized("Duplicate Bookmark"),
        platform::localized("You already have this bookmark added previously."), this, platform::localized("Dismiss"));
    alert->show();
    return;
  }
  auto alert = std::make_shared<platform::AlertView>(platform::localized("Bookmark Title"), "\n\n\n", this,
                                                     platform::localized("Cancel"),
                                                     std::vector<std::string>{platform::localized("Ok")});
  alert->setTag(kBookmarkTitleAlertTag);
  alert->setAlertViewStyle(platform::AlertViewStyle::PlainTextInput);
  if (auto* field = alert->textFieldAtIndex(0)) {
    field->setTag(kBookmarkTitleFieldTag);
    field->setDelegate(this);
    field->setText(tab->webtitle());
  }
  m_->currentBookmarkTitle_ = tab->webtitle();
  alert->show();
}

void BrowserViewController::textFieldDidEndEditing(platform::TextField& field) {
  if (field.tag() == kBookmarkTitleFieldTag) m_->currentBookmarkTitle_ = field.text();
}

void BrowserViewController::alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) {
  if (alert.tag() != kBookmarkTitleAlertTag || buttonIndex != kOkButton) return;
  // The field's editing ends as the alert goes: its text is the title.
  if (auto* field = alert.textFieldAtIndex(0)) m_->currentBookmarkTitle_ = field->text();
  addBookmarkWithTitle(m_->currentBookmarkTitle_);
}

void BrowserViewController::addBookmarkWithTitle(const std::string& title) {
  auto tab = activeBrowserObject();
  if (!tab) return;
  m_->model_.bookmarks().push_back(std::make_shared<WebLocationObject>(tab->weburl(), title));
  m_->simpleTable_->reloadTable();
  displayNewWebPageButtonPressed(false);
  auto alert = std::make_shared<platform::AlertView>(
      platform::localized("Bookmark Added"),
      platform::text::replaceAll(platform::localized("The bookmark for %@ has been added."), "%@", title), this,
      platform::localized("Dismiss"));
  alert->show();
}

void BrowserViewController::selectBookMark() {
  auto tab = activeBrowserObject();
  int index = m_->simpleTable_->bookmarkselected();
  if (!tab || index < 0 || static_cast<std::size_t>(index) >= m_->model_.bookmarks().size()) return;
  const auto& entry = *m_->model_.bookmarks()[static_cast<std::size_t>(index)];
  tab->updateLocationWithUrlAndTitle(entry.weburl(), entry.webtitle());
  if (auto* content = tab->content()) content->loadRequest(tab->weburl());
  displayNewWebPageButtonPressed(false);
}

void BrowserViewController::itemSelectedFromController(const std::shared_ptr<ListItem>& item,
                                                       ListController& controller) {
  if (&controller != m_->bookmarkList_.get() || !item) return;
  displayNewWebPageButtonPressed(false);
  auto provider = item->parentListProvider();
  auto tab = activeBrowserObject();
  auto index = item->listIndex();
  if (auto* bookmarks = dynamic_cast<BookmarkProvider*>(provider.get())) {
    // The row's own provider built it from the list as it then stood.
    const auto& entries = bookmarks->bookmarkData();
    if (!tab || index < 0 || static_cast<std::size_t>(index) >= entries.size()) return;
    const auto& url = entries[static_cast<std::size_t>(index)]->url();
    if (!url) return;
    if (auto* content = tab->content()) content->loadRequest(*url);
  } else if (dynamic_cast<WebHistoryProvider*>(provider.get())) {
    if (!tab || index < 0 || static_cast<std::size_t>(index) >= tab->browserUrlHistory().size()) return;
    tab->setCurrentHistoryIndex(index);
    const auto url = tab->browserUrlHistory()[static_cast<std::size_t>(index)];
    const auto title = static_cast<std::size_t>(index) < tab->browserTitleHistory().size()
                           ? tab->browserTitleHistory()[static_cast<std::size_t>(index)]
                           : url;
    tab->updateLocationWithUrlAndTitle(url, title);
    if (auto* content = tab->content()) content->loadRequest(url);
  } else if (dynamic_cast<TabViewsProvider*>(provider.get())) {
    if (index < 0 || static_cast<std::size_t>(index) >= m_->tabs_.tabs().size()) return;
    m_->tabFolder_->setTabSelected(index);
    platform::NotificationCenter::defaultCenter().post(kWebpagesTabSelectedNotification, this);
    return;
  } else {
    return;
  }
  archiveHistory();
  archiveWebViews();
}

}  // namespace tandor
