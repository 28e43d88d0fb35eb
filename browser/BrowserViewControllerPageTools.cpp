// The browser screen's page tools, asked for by the settings screen and the find bar: finding
// text in the page, the font-size step, printing, sharing to the social network, the location
// page and the what's-new or house-ad page. A tab that streams a session answers with an alert.
#include "browser/BrowserViewController.h"

#include "browser/BrowserAddresses.h"
#include "browser/pagetools/PageToolScripts.h"
#include "browser/lists/BrowserListProvider.h"
#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "shell/AdViewController.h"

namespace tandor {

namespace {
constexpr int kInformationAlertTag = 10000;
constexpr const char* kLocationPath = "/Location";
}  // namespace

void BrowserViewController::registerPageToolObservers() {
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on("bookmarkAdded", [this](auto&) { addBookMark(); });
  on("bookmarkSelected", [this](auto&) { selectBookMark(); });
  on(kCancelBookmarkNotification, [this](auto&) { displayNewWebPageButtonPressed(false); });
  on(kPublishURLToFBNotification, [this](auto&) { publishURLFacebook(); });
  on("printWebPage", [this](auto&) { printWebPage(); });
  on("selectLocation", [this](auto&) { selectLocation(); });
  on(kHouseAdClickedNotification, [this](const platform::Notification& n) { launchWebPage(n.name); });
  on("aboutus", [this](const platform::Notification& n) { launchWebPage(n.name); });
  on("searchText", [this](auto&) { searchText(); });
  on("fontSizeChanged", [this](auto&) { fontSizeChanged(); });
}

void BrowserViewController::showStreamingAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<platform::AlertView>(platform::localized(title), platform::localized(message), this,
                                                     platform::localized("Dismiss"));
  alert->setTag(kInformationAlertTag);
  alert->show();
}

// --- Find in page -------------------------------------------------------------------------

void BrowserViewController::searchText() { findInPage_.searchText(); }

int BrowserViewController::highlightAllOccurencesOfStringWebViewer(const std::string& text, BrowserProtocol* webView) {
  return findInPage_.highlightAllOccurencesOfStringWebViewer(text, webView);
}

void BrowserViewController::searchTextForward() { findInPage_.searchTextForward(); }

void BrowserViewController::searchTextBackward() { findInPage_.searchTextBackward(); }

void BrowserViewController::setSearchTextButton() { findInPage_.setSearchTextButton(); }

void BrowserViewController::removeAllHighlights(BrowserProtocol& webView) { findInPage_.removeAllHighlights(webView); }

void BrowserViewController::showFindBar() {
  auto& bar = chrome_.searchaccessory;
  placeSearchBar();
  view()->addSubview(bar);
  bar->setAlpha(1.0);
}

// --- Font, printing, pages ----------------------------------------------------------------

void BrowserViewController::fontSizeChanged(std::optional<int> step) {
  presentingScreen().dismissViewController(true);
  auto tab = activeBrowserObject();
  if (tab && tab->isFlashMode()) {
    showStreamingAlert("Font Size Changed", "Font size change not supported in remote streaming session.");
    return;
  }
  if (!tab || !tab->content()) return;
  tab->content()->stringByEvaluatingJavaScriptFromString(pageToolsScript());
  tab->content()->stringByEvaluatingJavaScriptFromString(
      changefontScript(step.value_or(static_cast<int>(settings_->fontsize()))));
}

void BrowserViewController::printWebPage() {
  auto tab = activeBrowserObject();
  if (!tab) return;
  if (tab->isFlashMode()) {
    auto alert = std::make_shared<platform::AlertView>(platform::localized("Print Message"),
                                                       platform::localized("Printing in streaming mode not supported."),
                                                       this, platform::localized("Dismiss"));
    alert->show();
    return;
  }
  CommonUtils::printPageViewToPrintDataToPrintMenuParentViewMenuCoord(
      tab->weburl(), tab->browser(), std::nullopt, view(),
      platform::Rect(geometry_.webPageSettingPopoverOriginX, 18, 25, 25));
}

void BrowserViewController::selectLocation() {
  auto tab = activeBrowserObject();
  if (tab && tab->isFlashMode()) {
    showStreamingAlert("Select Location", "You need to exit out of Flash mode to select your location.");
    return;
  }
  if (!platform::Device::isPad()) dismissBrowserSettings();
  if (!tab) return;
  tab->updateLocationWithUrlAndTitle("http://" + serviceHost() + kLocationPath, std::string(kLoadingTitle));
  if (auto* content = tab->content()) content->loadRequest(tab->weburl());
}

void BrowserViewController::launchWebPage(const std::string& name) {
  presentingScreen().dismissViewController(true);
  addNewWebPage();
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  std::string page = addresses.whatsNewURL;
  if (name == kHouseAdClickedNotification) {
    std::string link = adViewController_ ? adViewController_->houseAdtargetURL() : std::string();
    if (link.empty()) return;
    bool store = (!addresses.appStoreDomain.empty() && link.find(addresses.appStoreDomain) != std::string::npos) ||
                 link.find("itms:") != std::string::npos;
    if (store) {
      platform::Application::shared().openURL(link);
      return;
    }
    page = link;
  }
  auto tab = activeBrowserObject();
  if (!tab) return;
  tab->updateLocationWithUrlAndTitle(page, std::string(kLoadingTitle));
  if (auto* content = tab->content()) content->loadRequest(page);
  redrawCurrentView();
}

// --- Sharing ------------------------------------------------------------------------------

const std::shared_ptr<FacebookAppController>& BrowserViewController::facebookAppController() {
  if (!facebookAppController_) facebookAppController_ = std::make_shared<FacebookAppController>();
  facebookAppController_->view();
  return facebookAppController_;
}

void BrowserViewController::publishURLFacebook() {
  auto tab = activeBrowserObject();
  auto& sharing = facebookAppController();
  auto active = platform::SocialSession::activeSession();
  if (active && active->isOpen()) {
    if (tab) sharing->publishURL(*tab);
    return;
  }
  auto own = sharing->facebook();
  if (own && own->state() == platform::SocialSessionState::CreatedTokenLoaded) {
    std::weak_ptr<BrowserObject> weakTab = tab;
    std::weak_ptr<FacebookAppController> weakSharing = sharing;
    own->openWithCompletionHandler([weakTab, weakSharing](platform::SocialSession&, platform::SocialSessionState state,
                                                          const std::optional<platform::SocialError>& error) {
      auto shared = weakSharing.lock();
      auto page = weakTab.lock();
      if (state == platform::SocialSessionState::Open && !error && shared && page) shared->publishURL(*page);
    });
    return;
  }
  sharing->openSession();
}

}  // namespace tandor
