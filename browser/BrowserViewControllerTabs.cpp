// The browser screen's tab management: opening a tab, giving a tab the focus, closing or
// resetting a tab, clearing the history of every tab, stopping and reloading.
#include "browser/BrowserViewControllerMembers.h"

#include "platform/net/Url.h"

namespace tandor {

using platform::Rect;

namespace {

// The address of a new tab: the URL's text when the text makes one, else the text itself.
std::string tabAddress(const std::string& text) {
  auto url = platform::Url::parse(text);
  return url ? url->string() : text;
}

}  // namespace

void BrowserViewController::updateActiveBrowserObject(const std::shared_ptr<BrowserObject>& tab) {
  m_->tabs_.activate(tab);
}

void BrowserViewController::Members::tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>&,
                                                               std::optional<std::size_t> index) {
  if (index) simpleTable_->setWebviewselected(static_cast<int>(*index));
  refreshToolbar();
}

void BrowserViewController::addNewWebPageWithURL(const std::string& address) {
  auto web = m_->makeWebView(Rect(0, 0, m_->screenWidth_, m_->screenHeight_));
  auto tab = BrowserObject::initWithUrlAndTitle(tabAddress(address), kLoadingTitle);
  tab->setBrowser(web);
  m_->tabs_.append(tab);
  if (auto previous = activeBrowserObject()) previous->setIsActiveView(false);
  updateActiveBrowserObject(tab);
  tab->setIsActiveView(true);
  view()->addSubview(web);
  web->loadRequest(tab->weburl());
  updateActiveMode(m_->activemode_);
  redrawViews(m_->activemode_);
  m_->simpleTable_->reloadTable();
  m_->addedNewTab_ = true;
  m_->after(0.2, [this] { scrollTabView(); });
}

void BrowserViewController::deleteWebPage(const std::string& name, int deleteIndex) {
  int index = 0;
  if (name == kWebpagesTabDeletedNotification) {
    index = m_->tabFolder_ ? m_->tabFolder_->tabSelected() : 0;
  } else if (name == kWebpagesDeletedNotification) {
    index = deleteIndex;
  }
  if (index < 0 || static_cast<std::size_t>(index) >= m_->tabs_.size()) return;
  auto tab = m_->tabs_.tabs()[static_cast<std::size_t>(index)];
  if (m_->tabs_.size() <= slotCount(m_->modeViews(), m_->activemode_)) {
    // The mode needs every tab it has: this one starts over on the home page, in a page of its
    // own (the old one may be stuck in a script or a dialog).
    tab->clearHistory(m_->model_.homepageURL());
    if (dynamic_cast<platform::WebView*>(tab->browser().get())) {
      m_->replaceWebView(*tab);
    } else if (auto* content = tab->content()) {
      content->loadRequest(m_->model_.homepageURL());
    }
    redrawCurrentView();
    archiveHistory();
    archiveWebViews();
    return;
  }
  m_->sessionHandover_.leaveSessionOfDeletedTab(tab);
  if (auto content = tab->browser()) {
    if (auto* browser = tab->content()) browser->stopLoading();
    content->removeFromSuperview();
    if (auto* web = dynamic_cast<platform::WebView*>(content.get())) web->setDelegate(nullptr);
  }
  tab->setBrowserUrlHistory({});
  tab->setBrowserTitleHistory({});
  tab->setBrowser(nullptr);
  m_->tabs_.removeAt(static_cast<std::size_t>(index));
  if (auto active = activeBrowserObject();
      active && active->target() && active->target()->starts_with(kFlashTargetPrefix)) {
    switchFlashSessionTab();
  }
  updateActiveMode(m_->activemode_);
  redrawViews(m_->activemode_);
  m_->after(0.2, [this] { scrollTabView(); });
  archiveHistory();
  archiveWebViews();
}

void BrowserViewController::Members::replaceWebView(BrowserObject& tab) {
  auto old = tab.browser();
  auto web = makeWebView(old ? old->frame() : Rect());
  if (old) {
    old->removeFromSuperview();
    if (auto* oldWeb = dynamic_cast<platform::WebView*>(old.get())) oldWeb->setDelegate(nullptr);
  }
  tab.setBrowser(nullptr);
  web->loadRequest(model_.homepageURL());
  tab.setBrowser(web);
}

void BrowserViewController::deleteHistory() {
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->isFlashMode() && theView()) terminateFlash(theView().get());
    tab->clearHistory(m_->model_.homepageURL());
    m_->replaceWebView(*tab);
  }
  // A long history still being read is dropped with the rest.
  m_->model_.clearHistory();
  redrawViews(m_->activemode_);
}

void BrowserViewController::clearURLTextField() { m_->chrome_.urlTextField->setText(""); }

}  // namespace tandor
