#include "browser/BrowserViewController.h"

#include "browser/BrowserViewSide.h"

#include <algorithm>

#include "browser/BrowserAddresses.h"
#include "browser/CrashWarningPage.h"
#include "browser/FirstRunSettings.h"
#include "browser/settings/ArchivedColor.h"
#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Locale.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/web/WebEngine.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "shell/AdViewController.h"
#include "shell/Nelvora.h"

namespace tandor {

using platform::Rect;

namespace {

const Rect kInitialWebViewFrame{0, 0, 480, 320};
const Rect kBrightnessViewFrame{0, 0, 480, 480};
constexpr const char* kFlashUsageTitle = "Flash Usage";
constexpr const char* kFlashUsageUnderstood = "I Understand";
constexpr const char* kFlashUsagePhone =
    "Press lightning bolt button on bottom right to enable Flash mode. Use the Gear icon for more options. This "
    "reminder will show %d more time.";
constexpr const char* kFlashUsagePad =
    "Press lightning bolt button on top right to enable Flash mode. Use the Gear icon for more options. This "
    "reminder will show %d more time.";
constexpr const char* kDataSavingWarning =
    "Data saving mode is ON. Images will not load in native mode to save bandwidth. Turn Data Saving OFF to see "
    "images.";
constexpr const char* kNewUserScreen = "New User %@";
constexpr const char* kKoreanLanguage = "ko";
constexpr int kKoreanDirectAccess = 2;

std::string replaceFirst(std::string text, const std::string& marker, const std::string& value) {
  if (auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

}  // namespace

BrowserViewController::BrowserViewController()
    : viewSide_(std::make_unique<ViewSide>(*this)),
      simpleTable_(std::make_shared<SimpleTableViewController>()),
      settings_(std::make_shared<BrowserSettingsController>()) {
  tabs_.addObserver(this);
}

BrowserViewController::~BrowserViewController() {
  observers_.clear();
  // Page views may outlive the screen for a moment: they must not report to it any more. The
  // session view stops reporting when the session hand-over goes.
  auto release = [this](const std::shared_ptr<platform::View>& view) {
    if (auto* web = dynamic_cast<platform::WebView*>(view.get()); web && web->delegate() == this) {
      web->setDelegate(nullptr);
    }
  };
  if (auto* running = session()) release(running->oldWebView());  // the page kept under the session until it draws
  for (auto& tab : tabs_.tabs()) release(tab->browser());
  tabs_.removeObserver(this);
  if (tabFolder_) {
    tabs_.removeObserver(tabFolder_.get());
    tabFolder_->setWebViews(nullptr);
  }
  if (chrome_.urlTextField) chrome_.urlTextField->setDelegate(nullptr);
  if (auto& field = chrome_.sessionControls.keyboardHiddenTextView) field->setDelegate(nullptr);
  simpleTable_->setArryData(nullptr);
  simpleTable_->setBookmarkData(nullptr);
}

void BrowserViewController::after(double seconds, std::function<void()> work) {
  delayedPerforms_.remove_if([](const platform::TimerHandle& timer) { return !timer.isActive(); });
  delayedPerforms_.emplace_back().start(seconds, false, std::move(work));
}

void BrowserViewController::loadView() {
  auto bounds = platform::Screen::main().bounds();
  setView(std::make_shared<platform::View>(bounds));
}

// --- Set-up -------------------------------------------------------------------------------

void BrowserViewController::viewDidLoad() {
  auto& defaults = platform::UserDefaults::standard();
  if (!loaded_) firstLoadDefaults();
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  setPartnerSearchString(addresses.searchURL);
  addressBar_.urlSuggestTableViewController().setSuggestionServer(addresses.suggestionServer);
  if (auto home = defaults.stringForKey(QuilmHomePage)) model_.setHomepageURL(*home);
  // Private browsing keeps the pages' cookies and cache off the disk from the first page on.
  platform::WebEngine::shared().setOffTheRecord(settings_->PRIVATE_BROWSING() == 0);
  privateBrowsingChanged();
  statusBarHeight_ = 0;
  setProfileCookies();
  sendProfileRequest();

  auto bounds = view()->bounds();
  chrome_ = BrowserChrome::make(bounds.width(), bounds.height());
  chrome_.install(*view());
  chrome_.urlTextField->setDelegate(this);
  chrome_.wire(commands_);
  connectSessionControls();
  findInPage_.buildSearchBar(*chrome_.searchaccessory, *this);
  setUpSuggestionList();
  brightnessView_ = std::make_shared<platform::View>(kBrightnessViewFrame);
  settings_->setBrightnessView(brightnessView_);
  timezoneViewController_ = std::make_shared<TimezoneViewController>();
  // Without a chosen colour the bars are black.
  applyNavigationBarColor(storedColor(QuilmBackgroundColor).value_or(platform::Color::black()));
  settings_->setPopupBlocker(
      defaults.objectForKey(QuilmPopupBlocker) ? static_cast<int>(defaults.integerForKey(QuilmPopupBlocker)) : 2);
  settings_->setDataSaving(
      defaults.objectForKey(QuilmDataSaving) ? static_cast<int>(defaults.integerForKey(QuilmDataSaving)) : 1);
  dataSavingChanged();

  initializeViews();
  if (defaults.objectForKey(QuilmUserAgent1))
    changeUserAgentString(static_cast<int>(defaults.integerForKey(QuilmUserAgent1)));
  Rect frame = view()->frame();
  view()->setFrame(Rect(frame.minX(), 0, frame.width(), frame.height()));

  restoreTabs();
  simpleTable_->setActivemode(activemode_);
  simpleTable_->setArryData(&tabs_);
  restoreBookmarksAndHistory();

  updateActiveMode(static_cast<int>(defaults.integerForKey(QuilmActiveMode)));
  registerObservers();
  redrawViews(activemode_);
  if (!loadingStatusTimer_.isActive()) {
    loadingStatusTimer_.start(kLoadingStatusSeconds, true, [this] { updateLoadingStatus(); });
  }
  recomputeGeometry(static_cast<int>(platform::Application::shared().statusBarOrientation()));
  storeFirstRunTimezoneAndAccess();
}

void BrowserViewController::firstLoadDefaults() {
  loaded_ = true;
  screenHeight_ = 480;
  screenWidth_ = 320;
  geometry_ = {true, 320, 480, kPortraitPopoverOriginX};
  statusBarHeight_ = 0;
  tabBarHeight_ = 0;
  activemode_ = kViewModeTabs;
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  model_.setHomepageURL(
      platform::localized(platform::Device::isPad() ? addresses.tutorialPadURL : addresses.tutorialPhoneURL));
}

void BrowserViewController::restoreTabs() {
  // A second set-up (after the view was unloaded) keeps the tabs it has.
  if (!model_.restoreTabs()) createDefaultBrowserObject();
  for (auto& tab : tabs_.tabs()) {
    if (!tab->isActiveView()) continue;
    if (!tab->browser()) initBrowserObjectWithWebViewAndAlwaysReload(*tab, false);
    updateActiveBrowserObject(tab);
  }
}

void BrowserViewController::restoreBookmarksAndHistory() {
  if (!model_.restoreBookmarks()) {
    // No bookmark file: a first use.
    auto& analytics = platform::Analytics::shared();
    std::string screen = replaceFirst(kNewUserScreen, "%@", CommonUtils::trackProductName());
    analytics.setScreenName(screen);
    analytics.sendScreenView(screen);
  }
  simpleTable_->setBookmarkData(&model_.bookmarks());
  model_.restoreHistory();
}

void BrowserViewController::registerObservers() {
  if (!observers_.empty()) return;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on(kHistoryDeletedNotification, [this](auto&) { deleteHistory(); });
  for (const char* name : {kWebpagesSelectedNotification, kWebpagesTabSelectedNotification,
                           kWebColorsChangedNotification, kWebpagesRowChangedNotification}) {
    on(name, [this](const platform::Notification& n) { redrawCurrentView(n.name); });
  }
  on(kRedrawScreenNotification, [this](auto&) { redrawScreen(); });
  on(kRedrawScreenNoOrientationRecomputeNotification, [this](auto&) { redrawCurrentView(); });
  on(kBookmarkRowChangedNotification, [this](auto&) { archiveOnRowChange(); });
  on(kWebpagesAddedNotification, [this](auto&) { addNewWebPage(); });
  on(kFullScreenSwitchNotification, [this](auto&) { fullScreenMode(); });
  on(kWebpagesDeletedNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find(kDeleteIndexKey);
    deleteWebPage(n.name, it == n.userInfo.end() ? 0 : it->second.intValue());
  });
  on(kWebpagesTabDeletedNotification, [this](const platform::Notification& n) { deleteWebPage(n.name); });
  on(kWebpagesViewChangedNotification, [this](auto&) { userChangeWebView(); });
  // The session view reports a change to the page of a tab it shows.
  on(kUpdateUINotification, [this](auto&) { refreshToolbar(); });
  on(kChangeUserAgentNotification, [this](auto&) { changeUserAgent(); });
  on(kStopLoadingNotification, [this](auto&) { commands_.execute(BrowserCommand::Stop); });
  on(kShowMessageNotifyNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find(kMessageKey);
    showMessage(it == n.userInfo.end() ? std::string() : it->second.stringValue().value_or(""));
  });
  on(kShowMessageBottomNotifyNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find(kMessageKey);
    showMessageBottomDuration(it == n.userInfo.end() ? std::string() : it->second.stringValue().value_or(""),
                              kBottomMessageSeconds);
  });
  on(kGoBackNotification, [this](auto&) { goBack(); });
  on(kShowBackButtonHistoryNotification, [this](auto&) { showBackButtonHistory(); });
  on(kHistorySelectedNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find("url");
    historySelected(it == n.userInfo.end() ? std::nullopt : it->second.stringValue());
  });
  on(kSetProfileCookiesNotification, [this](auto&) { setProfileCookies(); });
  on(kDataSavingChangedNotification, [this](auto&) { dataSavingChanged(); });
  on(kPrivateBrowsingChangedNotification, [this](auto&) { privateBrowsingChanged(); });
  on(kUserAgentChangedNotification, [this](auto&) { userAgentButtonChanged(); });
  on(kTimezoneChangedNotification, [this](auto&) { timezoneButtonChanged(); });
  on(kChangeTimezoneNotification, [this](auto&) { changeTimezone(); });
  on(kSelectColorNotification, [this](auto&) { selectColor(); });
  // A document screen that gives up closes the modal screen shown over the browser.
  on("cancelDocument", [this](auto&) {
    if (presentingScreen().presentedViewController()) presentingScreen().dismissViewController(true);
  });
  on(platform::UIApplicationWillTerminateNotification, [this](auto&) {
    applicationWillTerminate();
    // The program ends after this: what waits to be written is written now.
    finishSavingHistory();
  });
  on(platform::UIApplicationWillResignActiveNotification, [this](auto&) { applicationWillTerminate(); });
  on(platform::UIApplicationDidBecomeActiveNotification, [this](auto&) { applicationWillEnterForeground(); });
  registerPageToolObservers();
  sessionHandover_->registerObservers();
  pageMenu_.attach(*this);
}

void BrowserViewController::storeFirstRunTimezoneAndAccess() {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(QuilmTimezone)) {
    if (auto zone = timezoneSettingForOffset(CommonUtils::getDeviceGMTOffset())) {
      defaults.setString(QuilmTimezone, *zone);
      defaults.synchronize();
    }
  }
  if (platform::Locale::languageCode() == kKoreanLanguage && !defaults.objectForKey(QuilmDirectAccess)) {
    defaults.setInteger(QuilmDirectAccess, kKoreanDirectAccess);
    defaults.synchronize();
  }
}

std::shared_ptr<BrowserObject> BrowserViewController::createDefaultBrowserObject() {
  auto tab = BrowserObject::initWithUrlAndTitle(model_.homepageURL(), kLoadingTitle);
  tab->setIsActiveView(true);
  tabs_.append(tab);
  return tab;
}

std::shared_ptr<UIWebViewBrowser> BrowserViewController::makeWebView(Rect frame) {
  auto web = std::make_shared<UIWebViewBrowser>(frame);
  web->setDelegate(this);
  return web;
}

void BrowserViewController::initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool alwaysReload) {
  auto web = makeWebView(kInitialWebViewFrame);
  tab.setBrowser(web);
  view()->addSubview(web);
  if (alwaysReload || tab.isActiveView()) web->loadRequest(tab.weburl());
}

void BrowserViewController::viewDidUnload() {
  for (auto& tab : tabs_.tabs()) {
    if (tab->isActiveView() && tab->browser()) tab->browser()->removeFromSuperview();
  }
  if (brightnessView_) brightnessView_->removeFromSuperview();
  if (chrome_.activityIndicator) chrome_.activityIndicator->removeFromSuperview();
  if (activemode_ == kViewModeTabs && tabScrollView_) tabScrollView_->removeFromSuperview();
  if (tabFolder_) tabs_.removeObserver(tabFolder_.get());
  tabFolder_.reset();
  tabScrollView_.reset();
  addTabContainer_.reset();
}

// --- Life cycle ---------------------------------------------------------------------------

void BrowserViewController::applicationWillEnterForeground() {
  auto& application = platform::Application::shared();
  normalScreenMode();
  application.setStatusBarHidden(true);
  sendProfileRequest();
  Nelvora::appEnteredForeground(true);
  redrawViews(activemode_);
  after(1.0, [this] { scrollTabViewToTabSelected(); });
  after(0, [this] { alertLightningBolt(); });
  after(3.0, [this] { warnDataSaving(); });

  auto& defaults = platform::UserDefaults::standard();
  if (defaults.objectForKey(QuilmCrash)) {
    // The last run ended while active: warn about the page it showed.
    if (auto tab = activeBrowserObject(); tab && tab->content()) {
      auto icon = platform::readFile(platform::AppFolders::resources() / "warning_icon.png");
      std::string iconAddress = icon ? "data:image/png;base64," + platform::base64::encode(*icon) : std::string();
      tab->content()->loadHTMLStringBaseURL(crashWarningPage(iconAddress, tab->weburl()), "");
    }
  } else {
    defaults.setString(QuilmCrash, "1");
    // Saved at once: the marker must outlive a run that ends without resigning.
    defaults.synchronize();
  }
}

void BrowserViewController::applicationWillTerminate() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey(QuilmCrash);
  defaults.setInteger(QuilmActiveMode, activemode_);
  defaults.synchronize();
  archiveBookmark();
  // Private browsing recorded nothing of its pages in the history, the tabs file or the cookie
  // file, so nothing of the person's earlier history or cookies is erased here: only the cache,
  // which may hold the private pages.
  if (isPrivateBrowsing()) clearURLCache();
  archiveHistory();
  // A long history not read yet stays in its file as it is; the visits of this short run are lost.
  model_.stopReadingHistory();
  archiveWebViews();
}

void BrowserViewController::alertLightningBolt() {
  auto& defaults = platform::UserDefaults::standard();
  long shown = static_cast<long>(defaults.integerForKey(QuilmBoltRemind));
  defaults.setInteger(QuilmBoltRemind, shown + 1);
  if (shown + 1 > 3) return;
  std::string text = platform::localized(platform::Device::isPad() ? kFlashUsagePad : kFlashUsagePhone);
  text = replaceFirst(text, "%d", std::to_string(2 - shown));
  auto alert = std::make_shared<platform::AlertView>(platform::localized(kFlashUsageTitle), text, this,
                                                     platform::localized(kFlashUsageUnderstood));
  alert->setTag(kReminderAlertTag);
  alert->show();
}

void BrowserViewController::warnDataSaving() {
  if (platform::UserDefaults::standard().stringForKey(QuilmDataSaving) == "0") {
    showMessageDuration(platform::localized(kDataSavingWarning), kDataSavingMessageSeconds);
  }
}

// --- Files --------------------------------------------------------------------------------

void BrowserViewController::archiveOnRowChange() {
  archiveBookmark();
  archiveWebViews();
}

// --- The session hand-over's view of the screen ------------------------------------------

}  // namespace tandor
