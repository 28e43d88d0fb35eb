/*
 * Sets up, restores, saves and tears down the browser screen. Loading the view builds the bars,
 * applies the stored settings, restores the tabs, bookmarks and history, and then registers the
 * notification handlers through which other screens reach this one. Becoming active refreshes the
 * display and sets a crash marker; resigning active removes the marker and saves the state that
 * the next set-up reads back. Nearly all state sits in Members, whose handlers and timers call
 * back into the screen, so set-up, unloading and destruction each have to add or remove the same
 * registrations.
 */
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

// Notifications the screen observes (object nil).
constexpr const char* kWebColorsChangedNotification = "webColorsChanged";
constexpr const char* kBookmarkRowChangedNotification = "bookmarkRowChanged";
constexpr const char* kShowMessageNotifyNotification = "showMessageNotify";
constexpr const char* kShowMessageBottomNotifyNotification = "showMessageBottomNotify";
constexpr const char* kGoBackNotification = "goBack";
constexpr const char* kHistorySelectedNotification = "historySelected";
constexpr const char* kShowBackButtonHistoryNotification = "showBackButtonHistory";

// User-defaults keys of the screen's life cycle.
constexpr const char* QuilmCrash = "QuilmCrash";
// Holds a running count of activations, not a yes or no; alertLightningBolt raises it on each
// call.
constexpr const char* QuilmBoltRemind = "QuilmBoltRemind";

constexpr double kBottomMessageSeconds = 5.0;
constexpr double kDataSavingMessageSeconds = 6.0;
// The plug-in-mode reminder's alert: information only.
constexpr int kReminderAlertTag = 99999;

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

// Fills one placeholder in a text that is already localized. Only the first match is replaced, and
// a text without the marker comes back unchanged, so a translation that lacks the placeholder
// still shows.
std::string replaceFirst(std::string text, const std::string& marker, const std::string& value) {
  if (auto at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), value);
  return text;
}

// A first run stores the device's time zone and, in Korean, the direct access setting.
void storeFirstRunTimezoneAndAccess() {
  auto& defaults = platform::UserDefaults::standard();
  // Both settings are written only while their key is absent, so a value stored earlier survives
  // later set-ups. When the device's offset matches no known setting nothing is stored, and the
  // next set-up tries again.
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

}  // namespace

// Members, not the screen, observes the tabs model. The model belongs to the controllers and
// outlives the screen, so the destructor has to take this registration back.
BrowserViewController::BrowserViewController(BrowserControllers& controllers)
    : m_(std::make_unique<Members>(*this, controllers)) {
  m_->tabs_.addObserver(m_.get());
}

BrowserViewController::~BrowserViewController() {
  // The handlers hold plain references to the screen and its members. They go first, so that no
  // notification sent during the rest of the teardown can reach a half-dismantled screen.
  m_->observers_.clear();
  // Page views may outlive the screen for a moment: they must not report to it any more. The
  // session view stops reporting when the session hand-over goes.
  auto release = [this](const std::shared_ptr<platform::View>& view) {
    // The cast gives null both for a tab without a page and for a view that is not a web view, so
    // such tabs are skipped. A page that already reports to another delegate keeps it.
    if (auto* web = dynamic_cast<platform::WebView*>(view.get()); web && web->delegate() == this) {
      web->setDelegate(nullptr);
    }
  };
  if (auto* running = m_->sessionHandover_.session())
    release(running->oldWebView());  // the page kept under the session until it draws
  for (auto& tab : m_->tabs_.tabs()) release(tab->browser());
  m_->tabs_.removeObserver(m_.get());
  // Set only between a tab strip's creation and viewDidUnload, which removes the strip's
  // registration itself before dropping it.
  if (m_->tabFolder_) {
    m_->tabs_.removeObserver(m_->tabFolder_.get());
    m_->tabFolder_->setWebViews(nullptr);
  }
  // The field is missing if the view was never loaded, since the chrome is built in viewDidLoad.
  if (m_->chrome_.urlTextField) m_->chrome_.urlTextField->setDelegate(nullptr);
  if (auto& field = m_->chrome_.sessionControls.keyboardHiddenTextView) field->setDelegate(nullptr);
  // The table was given plain addresses of the tabs and bookmarks in viewDidLoad. Clearing them
  // keeps a table that is still held elsewhere from reading through them later.
  m_->simpleTable_->setArryData(nullptr);
  m_->simpleTable_->setBookmarkData(nullptr);
}

// Runs the work once after the delay. The timer has to stay stored to remain alive, so each call
// adds one to the list and first drops those that have already fired; the list therefore stays
// about as long as the number of pending jobs.
void BrowserViewController::Members::after(double seconds, std::function<void()> work) {
  delayedPerforms_.remove_if([](const platform::TimerHandle& timer) { return !timer.isActive(); });
  delayedPerforms_.emplace_back().start(seconds, false, std::move(work));
}

// Starts the view at the full screen size because viewDidLoad measures the bars from its bounds.
void BrowserViewController::loadView() {
  auto bounds = platform::Screen::main().bounds();
  setView(std::make_shared<platform::View>(bounds));
}

// --- Set-up -------------------------------------------------------------------------------

void BrowserViewController::viewDidLoad() {
  // The order matters here: first-load defaults come before stored values that override them, the
  // chrome exists before anything is attached to it, and the tabs are restored before the view
  // mode is applied and drawn. This can run again after the view was unloaded, so the steps that
  // must happen once carry their own guards.
  auto& defaults = platform::UserDefaults::standard();
  if (!m_->loaded_) m_->firstLoadDefaults();
  BrowserAddresses addresses = BrowserAddresses::fromResources();
  setPartnerSearchString(addresses.searchURL);
  m_->addressBar_.urlSuggestTableViewController().setSuggestionServer(addresses.suggestionServer);
  // Replaces the tutorial page that firstLoadDefaults set as home page. It must come before
  // restoreTabs, because a default tab takes its address from the model's home page.
  if (auto home = defaults.stringForKey(QuilmHomePage)) m_->model_.setHomepageURL(*home);
  // Private browsing keeps the pages' cookies and cache off the disk from the first page on.
  platform::WebEngine::shared().setOffTheRecord(m_->settings_->PRIVATE_BROWSING() == 0);
  m_->privateBrowsingChanged();
  m_->statusBarHeight_ = 0;
  setProfileCookies();
  m_->profile_.sendProfileRequest();

  auto bounds = view()->bounds();
  m_->chrome_ = BrowserChrome::make(bounds.width(), bounds.height());
  m_->chrome_.install(*view());
  m_->chrome_.urlTextField->setDelegate(this);
  m_->chrome_.wire(m_->commands_);
  m_->connectSessionControls();
  m_->findInPage_.buildSearchBar(*m_->chrome_.searchaccessory, *this);
  m_->addressBar_.setUpSuggestionList(*m_->chrome_.urlTextField);
  m_->brightnessView_ = std::make_shared<platform::View>(kBrightnessViewFrame);
  m_->settings_->setBrightnessView(m_->brightnessView_);
  m_->timezoneViewController_ = std::make_shared<TimezoneViewController>();
  // Without a chosen colour the bars are black.
  m_->applyNavigationBarColor(storedColor(QuilmBackgroundColor).value_or(platform::Color::black()));
  m_->settings_->setPopupBlocker(
      defaults.objectForKey(QuilmPopupBlocker) ? static_cast<int>(defaults.integerForKey(QuilmPopupBlocker)) : 2);
  // A stored 0 means data saving is on, as warnDataSaving shows, so a missing key must not be read
  // as a number: it falls back to 1, off. Private browsing above likewise counts 0 as on.
  m_->settings_->setDataSaving(
      defaults.objectForKey(QuilmDataSaving) ? static_cast<int>(defaults.integerForKey(QuilmDataSaving)) : 1);
  dataSavingChanged();

  initializeViews();
  if (defaults.objectForKey(QuilmUserAgent1))
    changeUserAgentString(static_cast<int>(defaults.integerForKey(QuilmUserAgent1)));
  Rect frame = view()->frame();
  view()->setFrame(Rect(frame.minX(), 0, frame.width(), frame.height()));

  m_->restoreTabs();
  m_->simpleTable_->setActivemode(m_->activemode_);
  m_->simpleTable_->setArryData(&m_->tabs_);
  m_->restoreBookmarksAndHistory();

  // Brings back the view mode that applicationWillTerminate stored under the same key.
  updateActiveMode(static_cast<int>(defaults.integerForKey(QuilmActiveMode)));
  m_->registerObservers();
  redrawViews(m_->activemode_);
  // The timer repeats and is not stopped when the view unloads, so a second set-up must not start
  // it again.
  if (!m_->loadingStatusTimer_.isActive()) {
    m_->loadingStatusTimer_.start(kLoadingStatusSeconds, true, [this] { updateLoadingStatus(); });
  }
  m_->recomputeGeometry(static_cast<int>(platform::Application::shared().statusBarOrientation()));
  storeFirstRunTimezoneAndAccess();
}

// Values for the first set-up only: the loaded_ flag keeps a reload of the view from resetting the
// mode and the home page. The sizes describe a 320 by 480 portrait screen until the geometry is
// recomputed at the end of viewDidLoad.
void BrowserViewController::Members::firstLoadDefaults() {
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

void BrowserViewController::Members::restoreTabs() {
  // A second set-up (after the view was unloaded) keeps the tabs it has.
  if (!model_.restoreTabs()) screen_.createDefaultBrowserObject();
  // Only the active tab gets a page here; the others keep just their stored data for now. Passing
  // false still loads the page, because initBrowserObjectWithWebViewAndAlwaysReload loads an
  // active tab in any case. After a view reload the tab still has its page, which is then reused
  // without loading.
  for (auto& tab : tabs_.tabs()) {
    if (!tab->isActiveView()) continue;
    if (!tab->browser()) screen_.initBrowserObjectWithWebViewAndAlwaysReload(*tab, false);
    screen_.updateActiveBrowserObject(tab);
  }
}

void BrowserViewController::Members::restoreBookmarksAndHistory() {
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

void BrowserViewController::Members::registerObservers() {
  // A second set-up finds the handlers in place and leaves. Without this check each notification
  // would run its handler twice, so one delete request would close two tabs. The registrations at
  // the end of this method and the page menu's attachment are covered by the same check.
  if (!observers_.empty()) return;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void(const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, std::move(handler)));
  };
  on(kHistoryDeletedNotification, [this](auto&) { screen_.deleteHistory(); });
  for (const char* name : {kWebpagesSelectedNotification, kWebpagesTabSelectedNotification,
                           kWebColorsChangedNotification, kWebpagesRowChangedNotification}) {
    // These four share a handler but pass their name on, so that the redraw can tell which event
    // asked for it. The redraw request further down passes no name.
    on(name, [this](const platform::Notification& n) { screen_.redrawCurrentView(n.name); });
  }
  on(kRedrawScreenNotification, [this](auto&) { screen_.redrawScreen(); });
  on(kRedrawScreenNoOrientationRecomputeNotification, [this](auto&) { screen_.redrawCurrentView(); });
  on(kBookmarkRowChangedNotification, [this](auto&) { screen_.archiveOnRowChange(); });
  on(kWebpagesAddedNotification, [this](auto&) { screen_.addNewWebPage(); });
  on(kFullScreenSwitchNotification, [this](auto&) { screen_.fullScreenMode(); });
  on(kWebpagesDeletedNotification, [this](const platform::Notification& n) {
    // A notification without an index deletes the entry at 0, so a sender that means another tab
    // has to include the index.
    auto it = n.userInfo.find(kDeleteIndexKey);
    screen_.deleteWebPage(n.name, it == n.userInfo.end() ? 0 : it->second.intValue());
  });
  on(kWebpagesTabDeletedNotification, [this](const platform::Notification& n) { screen_.deleteWebPage(n.name); });
  on(kWebpagesViewChangedNotification, [this](auto&) { screen_.userChangeWebView(); });
  // The session view reports a change to the page of a tab it shows.
  on(kUpdateUINotification, [this](auto&) { refreshToolbar(); });
  on(kChangeUserAgentNotification, [this](auto&) { screen_.changeUserAgent(); });
  on(kStopLoadingNotification, [this](auto&) { commands_.execute(BrowserCommand::Stop); });
  on(kShowMessageNotifyNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find(kMessageKey);
    screen_.showMessage(it == n.userInfo.end() ? std::string() : it->second.stringValue().value_or(""));
  });
  on(kShowMessageBottomNotifyNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find(kMessageKey);
    screen_.showMessageBottomDuration(it == n.userInfo.end() ? std::string() : it->second.stringValue().value_or(""),
                                      kBottomMessageSeconds);
  });
  on(kGoBackNotification, [this](auto&) { screen_.goBack(); });
  on(kShowBackButtonHistoryNotification, [this](auto&) { screen_.showBackButtonHistory(); });
  on(kHistorySelectedNotification, [this](const platform::Notification& n) {
    auto it = n.userInfo.find("url");
    // A missing address reaches historySelected as an unset value, not as an empty string, so the
    // two can be told apart there.
    screen_.historySelected(it == n.userInfo.end() ? std::nullopt : it->second.stringValue());
  });
  on(kSetProfileCookiesNotification, [this](auto&) { screen_.setProfileCookies(); });
  on(kDataSavingChangedNotification, [this](auto&) { screen_.dataSavingChanged(); });
  on(kPrivateBrowsingChangedNotification, [this](auto&) { privateBrowsingChanged(); });
  on(kUserAgentChangedNotification, [this](auto&) { screen_.userAgentButtonChanged(); });
  on(kTimezoneChangedNotification, [this](auto&) { screen_.timezoneButtonChanged(); });
  on(kChangeTimezoneNotification, [this](auto&) { screen_.changeTimezone(); });
  on(kSelectColorNotification, [this](auto&) { screen_.selectColor(); });
  // A document screen that gives up closes the modal screen shown over the browser.
  on("cancelDocument", [this](auto&) {
    if (presentingScreen().presentedViewController()) presentingScreen().dismissViewController(true);
  });
  on(platform::UIApplicationWillTerminateNotification, [this](auto&) {
    screen_.applicationWillTerminate();
    // The program ends after this: what waits to be written is written now.
    model_.finishSavingHistory();
  });
  // Resigning runs the same save as terminating, but without finishing the history write, since
  // the program may well go on.
  on(platform::UIApplicationWillResignActiveNotification, [this](auto&) { screen_.applicationWillTerminate(); });
  on(platform::UIApplicationDidBecomeActiveNotification, [this](auto&) { screen_.applicationWillEnterForeground(); });
  registerPageToolObservers();
  sessionHandover_.registerObservers();
  pageMenu_.attach(screen_);
}

// The new tab is marked active but has no page yet; the caller has to create one. In restoreTabs
// the loop that follows the call does so.
std::shared_ptr<BrowserObject> BrowserViewController::createDefaultBrowserObject() {
  auto tab = BrowserObject::initWithUrlAndTitle(m_->model_.homepageURL(), kLoadingTitle);
  tab->setIsActiveView(true);
  m_->tabs_.append(tab);
  return tab;
}

std::shared_ptr<UIWebViewBrowser> BrowserViewController::Members::makeWebView(Rect frame) {
  auto web = std::make_shared<UIWebViewBrowser>(frame);
  web->setDelegate(&screen_);
  return web;
}

// Gives the tab a fresh page and puts it into the screen's view, replacing any page the tab held.
// An inactive tab with alwaysReload false gets its page without loading the address.
void BrowserViewController::initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool alwaysReload) {
  auto web = m_->makeWebView(kInitialWebViewFrame);
  tab.setBrowser(web);
  view()->addSubview(web);
  if (alwaysReload || tab.isActiveView()) web->loadRequest(tab.weburl());
}

// Takes the views off the screen but leaves the tabs and their pages in the model, so that a later
// set-up can show them again.
void BrowserViewController::viewDidUnload() {
  for (auto& tab : m_->tabs_.tabs()) {
    if (tab->isActiveView() && tab->browser()) tab->browser()->removeFromSuperview();
  }
  if (m_->brightnessView_) m_->brightnessView_->removeFromSuperview();
  if (m_->chrome_.activityIndicator) m_->chrome_.activityIndicator->removeFromSuperview();
  if (m_->activemode_ == kViewModeTabs && m_->tabScrollView_) m_->tabScrollView_->removeFromSuperview();
  // The model knows the strip by its plain address, so the registration must go before the strip
  // is released.
  if (m_->tabFolder_) m_->tabs_.removeObserver(m_->tabFolder_.get());
  m_->tabFolder_.reset();
  m_->tabScrollView_.reset();
  m_->addTabContainer_.reset();
}

// --- Life cycle ---------------------------------------------------------------------------

void BrowserViewController::applicationWillEnterForeground() {
  auto& application = platform::Application::shared();
  normalScreenMode();
  application.setStatusBarHidden(true);
  m_->profile_.sendProfileRequest();
  Nelvora::appEnteredForeground(true);
  redrawViews(m_->activemode_);
  m_->after(1.0, [this] { scrollTabViewToTabSelected(); });
  m_->after(0, [this] { alertLightningBolt(); });
  m_->after(3.0, [this] { warnDataSaving(); });

  auto& defaults = platform::UserDefaults::standard();
  // The marker is set on becoming active and removed on resigning. Start, resign, start finds no
  // marker and sets it anew; start, crash, start still finds it and shows the warning. It stays in
  // place after the warning until the next resign.
  if (defaults.objectForKey(QuilmCrash)) {
    // The last run ended while active: warn about the page it showed.
    if (auto tab = activeBrowserObject(); tab && tab->content()) {
      // Without a readable icon the address is empty and the warning page is shown all the same.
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

// Also runs on every resign, after which the program may carry on, so it must leave the tabs and
// views usable. Removing the marker first records that this run stopped in an orderly way.
void BrowserViewController::applicationWillTerminate() {
  auto& defaults = platform::UserDefaults::standard();
  defaults.removeObjectForKey(QuilmCrash);
  defaults.setInteger(QuilmActiveMode, m_->activemode_);
  defaults.synchronize();
  archiveBookmark();
  // Private browsing recorded nothing of its pages in the history, the tabs file or the cookie
  // file, so nothing of the person's earlier history or cookies is erased here: only the cache,
  // which may hold the private pages.
  if (m_->model_.isPrivateBrowsing()) DataSavingCache::clearShared();
  archiveHistory();
  // A long history not read yet stays in its file as it is; the visits of this short run are lost.
  m_->model_.stopReadingHistory();
  archiveWebViews();
}

void BrowserViewController::alertLightningBolt() {
  auto& defaults = platform::UserDefaults::standard();
  long shown = static_cast<long>(defaults.integerForKey(QuilmBoltRemind));
  // The count goes up even when no alert follows, and it counts activations, so brief
  // interruptions use up reminders too. The alert appears for the first three.
  defaults.setInteger(QuilmBoltRemind, shown + 1);
  if (shown + 1 > 3) return;
  std::string text = platform::localized(platform::Device::isPad() ? kFlashUsagePad : kFlashUsagePhone);
  // The number goes in after localizing, because the lookup needs the text with its placeholder.
  // With a stored count of 0, 1 and 2 the alert announces 2, 1 and 0 more times.
  text = replaceFirst(text, "%d", std::to_string(2 - shown));
  auto alert = std::make_shared<platform::AlertView>(platform::localized(kFlashUsageTitle), text, this,
                                                     platform::localized(kFlashUsageUnderstood));
  alert->setTag(kReminderAlertTag);
  alert->show();
}

void BrowserViewController::warnDataSaving() {
  // Warns only on an explicitly stored 0; with no stored choice data saving is off and nothing is
  // shown.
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
