/*
 * Carries out the settings screen's page tools on the active tab. Each tool takes the tab from the
 * tabs model and leaves dismissals, new tabs and redraws to the view interface. Font size,
 * printing and the location page turn a streaming tab away with an alert before they touch its
 * content. Sharing goes through one controller that is created on demand and kept for later calls.
 */
#include "browser/pagetools/PageToolsController.h"

#include "browser/pagetools/PageToolScripts.h"
#include "browser/pagetools/StreamingAlert.h"
#include "common/CommonUtils.h"
#include "common/ServiceHost.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/View.h"

namespace tandor {

namespace {
constexpr const char* kLocationPath = "/Location";
}  // namespace

PageToolsController::PageToolsController(TabsModel& tabs, PageToolsView& view) : tabs_(tabs), view_(view) {}

void PageToolsController::fontSizeChanged(std::optional<int> step) {
  view_.dismissPresentedScreen();
  auto tab = tabs_.active();
  if (tab && tab->isFlashMode()) {
    showStreamingAlert("Font Size Changed", "Font size change not supported in remote streaming session.");
    return;
  }
  if (!tab || !tab->content()) return;
  // A newly loaded page does not know changefont() yet, so the library is evaluated before the
  // call.
  tab->content()->stringByEvaluatingJavaScriptFromString(pageToolsScript());
  tab->content()->stringByEvaluatingJavaScriptFromString(changefontScript(step.value_or(view_.settingsFontSize())));
}

void PageToolsController::printWebPage() {
  auto tab = tabs_.active();
  if (!tab) return;
  if (tab->isFlashMode()) {
    auto alert = std::make_shared<platform::AlertView>(platform::localized("Print Message"),
                                                       platform::localized("Printing in streaming mode not supported."),
                                                       nullptr, platform::localized("Dismiss"));
    alert->show();
    return;
  }
  platform::View* screen = view_.screenView();
  // screenView() gives a plain pointer, so the shared one comes from the view itself; without a
  // screen null is passed.
  CommonUtils::printPageViewToPrintDataToPrintMenuParentViewMenuCoord(tab->weburl(), tab->browser(), std::nullopt,
                                                                      screen ? screen->shared_from_this() : nullptr,
                                                                      view_.pageSettingsButtonFrame());
}

void PageToolsController::selectLocation() {
  auto tab = tabs_.active();
  if (tab && tab->isFlashMode()) {
    showStreamingAlert("Select Location", "You need to exit out of Flash mode to select your location.");
    return;
  }
  if (!platform::Device::isPad()) view_.dismissBrowserSettings();
  if (!tab) return;
  // The tab's address is set first because the load below reads it back through weburl().
  tab->updateLocationWithUrlAndTitle("http://" + serviceHost() + kLocationPath, std::string(kLoadingTitle));
  if (auto* content = tab->content()) content->loadRequest(tab->weburl());
}

void PageToolsController::launchWebPage(bool houseAd) {
  view_.dismissPresentedScreen();
  // The new tab becomes the active one, so tabs_.active() below is the tab that loads the page.
  view_.addNewWebPage();
  const LaunchPages pages = view_.launchPages();
  std::string page = pages.whatsNewURL;
  if (houseAd) {
    const std::string& link = pages.houseAdLink;
    if (link.empty()) return;
    // The domain must be tested for emptiness: find() with an empty string matches at 0, and every
    // house ad would then count as a store link. An "itms:" anywhere in the link is enough by
    // itself.
    bool store = (!pages.appStoreDomain.empty() && link.find(pages.appStoreDomain) != std::string::npos) ||
                 link.find("itms:") != std::string::npos;
    if (store) {
      platform::Application::shared().openURL(link);
      return;
    }
    page = link;
  }
  auto tab = tabs_.active();
  if (!tab) return;
  tab->updateLocationWithUrlAndTitle(page, std::string(kLoadingTitle));
  if (auto* content = tab->content()) content->loadRequest(page);
  view_.redrawCurrentView();
}

const std::shared_ptr<FacebookAppController>& PageToolsController::facebookAppController() {
  if (!facebookAppController_) facebookAppController_ = std::make_shared<FacebookAppController>();
  // Called only to have the view loaded; the result is not used.
  facebookAppController_->view();
  return facebookAppController_;
}

void PageToolsController::publishURLFacebook() {
  auto tab = tabs_.active();
  auto& sharing = facebookAppController();
  auto active = platform::SocialSession::activeSession();
  // There are three ways on: an open session publishes at once, a session with a loaded token is
  // opened first and publishes in its handler, and otherwise only a new session is opened.
  if (active && active->isOpen()) {
    if (tab) sharing->publishURL(*tab);
    return;
  }
  auto own = sharing->facebook();
  if (own && own->state() == platform::SocialSessionState::CreatedTokenLoaded) {
    // The handler may run after the tab is closed or the controller is gone; weak pointers keep
    // neither alive, and it publishes only if both still exist.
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
