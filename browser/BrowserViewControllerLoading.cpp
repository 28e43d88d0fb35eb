// The browser screen as the delegate of its tabs' web views: each tab's loading state, the
// tab history and the history store kept as pages finish, and what a failed load shows.
#include "browser/BrowserViewControllerMembers.h"
#include "browser/CrashWarningPage.h"
#include "browser/PageScripts.h"
#include "browser/address/AddressRules.h"
#include "browser/tabs/LoadedTitle.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/web/WebView.h"

namespace tandor {
namespace {
constexpr const char* kCalloutOffScript = "document.body.style.webkitTouchCallout='none';";
// The error's red is darker than the named red, which reads at only 4:1 on the white page.
constexpr const char* kErrorPage =
    "<html><center><br /><br /><font size=+2 color='#c00000'>Error: %@</font></center></html>";

std::string errorPage(const std::string& description) {
  std::string page = kErrorPage;
  page.replace(page.find("%@"), 2, platform::text::escapeHTML(description));
  return page;
}
}  // namespace

void BrowserViewController::webViewDidStartLoad(platform::WebView& webView) {
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->browser().get() == &webView) tab->setIsLoading(2);
  }
  m_->followLoadingStatus();
}

void BrowserViewController::webViewDidFinishLoad(platform::WebView& webView) {
  platform::UserDefaults::standard().setInteger("WebKitCacheModelPreferenceKey", 0);
  auto active = activeBrowserObject();
  // The tabs are copied: recording a page must not see the list change under it.
  auto tabs = m_->tabs_.tabs();
  bool errorPage = m_->errorPageViews_.erase(&webView) > 0;
  // The typed address was reached (or left for another page): its text is searched for no more.
  m_->addressBar_.typedLoad().pageFinished(webView);
  for (auto& tab : tabs) {
    if (tab->browser().get() != &webView) continue;
    tab->setIsLoading(0);
    if (errorPage) {
      showLoadedTitle(*tab, "");
      continue;
    }
    const std::string address = webView.request().url;
    // A page without a title is recorded all the same, its address standing in for the title,
    // so that the address bar and Back know it.
    const std::string title = webView.title().empty() ? address : webView.title();
    if (tab == active) {
      m_->detectPluginContent(webView);
      auto shown = tab->webtitle();
      if (shown.empty() || shown == kLoadingTitle || shown == tab->weburl())
        tab->updateLocationWithUrlAndTitle(address, title);
      if (!m_->chrome_.urlTextField->isEditing()) m_->chrome_.urlTextField->setText(tab->weburl());
    }
    webView.stringByEvaluatingJavaScriptFromString(kCalloutOffScript);
    tab->updateLocationWithUrlAndTitle(address, title);
    showLoadedTitle(*tab, webView.title());
    // Private browsing leaves no trace of its pages in the history: the model's rule.
    m_->model_.recordVisit(*tab, partnerSearchString());
    // Pop-ups are captured unless they are let through (the blocker Off).
    if (m_->settings_->popupBlocker() != 2) webView.stringByEvaluatingJavaScriptFromString(popupCaptureScript());
    if (auto* table = m_->simpleTable_->tblSimpleTable()) table->reloadData();
  }
}

void BrowserViewController::Members::detectPluginContent(platform::WebView& webView) {
  if (settings_->FLASH_AUTO_DETECT() != 0 || screen_.theView()) return;
  const std::string address = webView.request().url;
  const auto& left = sessionHandover_.lastFlashSessionURL();
  if (left && (address.empty() || address == *left)) return;
  bool found = webView.stringByEvaluatingJavaScriptFromString(embedDetectionScript()) == "1" ||
               webView.stringByEvaluatingJavaScriptFromString(embedLibraryDetectionScript()) == "1";
  if (!found) return;
  webView.stopLoading();
  screen_.startFlashSession();
}

void BrowserViewController::webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError& error) {
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->browser().get() != &webView) continue;
    tab->setIsLoading(0);
    // A failed or stopped load shows no page of its own: the tab names the address.
    showLoadedTitle(*tab, "");
  }
  // A stopped or interrupted load shows nothing more.
  if (error.code == platform::kWebErrorCancelled || error.code == platform::kWebErrorFrameLoadInterrupted ||
      error.code == 204) {
    return;
  }
  // The error page itself failed (the engine could not show it): another error page would fail
  // the same way, without end. The tab keeps naming the address that failed first.
  if (m_->errorPageViews_.erase(&webView) > 0) return;
  switch (error.code) {
    case platform::kWebErrorCannotShowURL:
    case platform::kWebErrorCannotFindHost: {
      // An address made of typed text is searched for instead, with the text as typed; a failing
      // search (its host unknown) shows its error rather than searching again without end. Any
      // other address (a link's, a page's own) shows its error: it never goes to the search.
      auto typed = m_->addressBar_.typedLoad().takeFailedText(webView, error.failingURL);
      bool failedSearch = !partnerSearchString().empty() && error.failingURL.rfind(partnerSearchString(), 0) == 0;
      if (typed && !failedSearch) {
        if (!webView.isLoading()) {
          webView.stopLoading();
          webView.loadRequest(platform::URLRequest{searchAddress(partnerSearchString(), *typed)});
        }
        break;
      }
      m_->showErrorPage(webView, error);
      break;
    }
    case platform::kWebErrorServerCertificateUntrusted: {
      auto alert = std::make_shared<platform::AlertView>(platform::localized("Error"), error.description, this,
                                                         platform::localized("Dismiss"));
      alert->setTag(kCertificateAlertTag);
      alert->show();
      break;
    }
    default: m_->showErrorPage(webView, error);
  }
}

void BrowserViewController::webViewDidReceiveDownload(platform::WebView& webView,
                                                      const platform::PageDownload& download) {
  m_->addressBar_.typedAddressDownloaded(webView, download.url, webView.title());
  platform::Dictionary info{{kDownloadObjectKey, platform::Value(download.url)}};
  if (!download.suggestedName.empty()) info[kDownloadNameKey] = platform::Value(download.suggestedName);
  if (download.answer) info[kDownloadAnswerKey] = platform::Value(platform::keepHeldAnswer(download.answer));
  platform::NotificationCenter::defaultCenter().post(kStartDownloadNotification, this, std::move(info));
}

void BrowserViewController::Members::showErrorPage(platform::WebView& webView, const platform::WebError& error) {
  // The address that failed is recorded as a page of its own, the address standing in for its
  // title, so that the address bar and Back know it as they know any page.
  if (!error.failingURL.empty()) {
    for (auto& tab : tabs_.tabs()) {
      if (tab->browser().get() == &webView) tab->updateLocationWithUrlAndTitle(error.failingURL, error.failingURL);
    }
  }
  errorPageViews_.insert(&webView);
  webView.loadHTMLString(errorPage(error.description), "");
}

}  // namespace tandor
