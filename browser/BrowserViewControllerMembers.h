#pragma once
// The browser screen's state and collaborators: the model and its tabs, the address bar, the
// commands, the page tools and menu, the session hand-over and keys, the views the screen built
// and its layout state. Only the screen's own files read them, so that the screen's readers
// parse none of these headers.
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "browser/BrowserChrome.h"
#include "browser/BrowserViewController.h"
#include "browser/HelpDialogController.h"
#include "browser/ProfileConnections.h"
#include "browser/address/AddressBarController.h"
#include "browser/bookmarks/BookmarkProvider.h"
#include "browser/cache/DataSavingCache.h"
#include "browser/commands/BrowserCommandController.h"
#include "browser/control/BrowserControllers.h"
#include "browser/layout/ModeSlots.h"
#include "browser/layout/ScreenGeometry.h"
#include "browser/lists/SimpleTableViewController.h"
#include "browser/model/BrowserModel.h"
#include "browser/pagemenu/PageMenuController.h"
#include "browser/pagetools/FindInPageController.h"
#include "browser/pagetools/PageToolsController.h"
#include "browser/session/RemoteSessionHandover.h"
#include "browser/session/SessionKeyInput.h"
#include "browser/settings/BrowserSettingsController.h"
#include "browser/settings/ColorPickerViewController.h"
#include "browser/settings/SettingsNotifications.h"
#include "browser/settings/TimezoneViewController.h"
#include "browser/settings/UserAgentViewController.h"
#include "browser/sharing/FacebookAppController.h"
#include "browser/tabs/BrowserObject.h"
#include "browser/tabs/TabFolderView.h"
#include "browser/tabs/TabsModel.h"
#include "browser/tabs/UIWebViewBrowser.h"
#include "browser/tabs/WebLocationObject.h"
#include "common/ListController.h"
#include "common/ListControllerDelegate.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebViewDelegate.h"

namespace tandor {

// How often the loading status is looked at while it may change.
inline constexpr double kLoadingStatusSeconds = 2.0;

struct BrowserViewController::Members final : TabsModelObserver {
  Members(BrowserViewController& screen, BrowserControllers& controllers);
  ~Members() override;
  Members(const Members&) = delete;
  Members& operator=(const Members&) = delete;

  // Set-up steps of viewDidLoad.
  void firstLoadDefaults();
  void restoreTabs();
  void restoreBookmarksAndHistory();
  void registerObservers();
  void registerPageToolObservers();
  void connectSessionControls();

  // Tunes the screen, the banner strip and the stored settings from a profile reply.
  void applyProfile(const platform::Dictionary& profile);
  void applyAllocationFields(const std::vector<std::string>& fields);
  void applyForcedMessage(const std::string& message);

  // The session view of the active tab, or nullptr.
  RemoteBrowserProtocol* sessionControlsTarget() const;
  // The mode toggle shows the next mouse mode, with a notice over the page; answers that mode.
  int showNextMouseMode();
  // The capture field takes the keyboard for the tab shown, which then owns it.
  void raiseSessionKeyboard();
  // The keyboard belongs to the tab it rose for: it goes once another tab (or none) is shown.
  void sessionKeyboardFollowsShownTab();

  // Private browsing, from the settings' choice: the private pages' data-saving cache is kept in
  // memory alone.
  void privateBrowsingChanged();

  // Layout.
  // The slot lists of the orientation shown.
  const ModeSlotLists& modeViews() const;
  void applyNavigationBarColor(const platform::Color& color);
  void recomputeGeometry(int orientation);
  double navigationBarHeight() const;
  void placeFullScreenControls();
  // The search bar at the bottom of the usable screen, the suggestion list below the top bar.
  void placeSearchBar();
  void placeSuggestionList();
  void placeTabStrip();
  void placeBrightnessVeil();
  void bringMessagesToFront();
  void selectTab(const std::string& name);

  // The toolbar shows the active tab as it is now, whichever tab it is.
  void tabsModelActiveTabChanged(const std::shared_ptr<BrowserObject>& tab, std::optional<std::size_t> index) override;
  void tabsModelTabsChanged() override;

  // Loading: a failed load's error page, shown in the web view, the address that failed recorded
  // in the tab; the error page itself is never the tab's address nor a visit.
  void showErrorPage(platform::WebView& webView, const platform::WebError& error);
  // Runs the plug-in detection scripts on a finished page and starts a session when one finds
  // plug-in content.
  void detectPluginContent(platform::WebView& webView);
  // A link or navigation to an address the engine cannot open: the page stays as it is, a
  // message says the link cannot be opened here, and nothing is loaded or searched for.
  bool refuseAddressTheEngineCannotOpen(const platform::URLRequest& request);
  // A page asks for a new window (a link with a target, its own pop-up, or a captured one).
  bool handleNewWindow(platform::WebView& webView, const std::string& address);
  // Opens `url` in a new tab whose target is the active tab's, "-" and a number below 10000.
  void openInNewTargetTab(const std::string& url);

  // Tabs' web views.
  std::shared_ptr<UIWebViewBrowser> makeWebView(platform::Rect frame);
  // The tab gets a new web view on the home page; the old one goes, and its page with it.
  void replaceWebView(BrowserObject& tab);

  // The bars and the messages.
  // Brings the bars and the session keyboard up to date with the active tab and the screen's mode.
  void refreshToolbar();
  bool loadingStatusMayChange() const;
  // The activity indicator, the network indicator and the Reload/Stop pair shown as `busy` says.
  void showLoadingStatus(bool busy);
  // Starts the loading-status timer again when the status may change (see loadingStatusMayChange).
  void followLoadingStatus();
  void requestNetworkActivityIndicator();
  void releaseNetworkActivityIndicator();
  void showStrip(platform::View& strip, platform::Label& label, double seconds, bool whiteText, double stripAlpha);

  // The screen that presents the browser's modal screens: the root screen, else the browser's.
  platform::ViewController& presentingScreen();
  // Runs `work` after `seconds` on the main run loop, unless the screen is gone by then.
  void after(double seconds, std::function<void()> work);

  BrowserViewController& screen_;
  ProfileConnections profile_{[this](const platform::Dictionary& profile) { applyProfile(profile); }};

  bool hideButtons_ = false;
  std::weak_ptr<BrowserObject> sessionKeyboardTab_;
  std::vector<platform::ObserverToken> sessionControlObservers_;
  std::shared_ptr<platform::Label> mouseModeNotice_;

  // The web views whose error page is on its way; only compared, never followed.
  std::set<const platform::WebView*> errorPageViews_;

  bool loaded_ = false;
  std::unique_ptr<ViewSide> viewSide_;
  // The browser's state and collaborators, the application's: they outlive the screen, which
  // hands the collaborators its views here and takes them back as it goes.
  BrowserControllers& controllers_;
  BrowserControllers::OnViews& onViews_;
  BrowserModel& model_ = controllers_.model();
  // The model's tabs, which most of the screen's work is about.
  TabsModel& tabs_ = model_.tabs();
  AddressBarController& addressBar_ = onViews_.addressBar;
  // The keys the session controls send to the active tab's session view.
  SessionKeyInput& sessionKeys_ = onViews_.sessionKeys;

  double screenHeight_ = 480, screenWidth_ = 320;
  double statusBarHeight_ = 0;
  double tabBarHeight_ = 0;
  int activemode_ = 0;
  bool isFullScreenMode_ = false;
  bool iPhoneNavigationBarHidden_ = false;
  bool addedNewTab_ = false;
  bool addWebPageMenuOpened_ = false;
  std::shared_ptr<HelpDialogController> helpDialogController_;
  bool helpDialogShown_ = false;
  std::shared_ptr<ListController> bookmarkList_;
  int currentOrientation_ = 1;
  ScreenGeometry geometry_{true, 320, 480, kPortraitPopoverOriginX};
  ModeViews views_;
  std::vector<std::string> modeViewsDesc_;
  int netActivityReqs_ = 0;

  BrowserChrome chrome_;
  std::shared_ptr<platform::View> brightnessView_;
  std::shared_ptr<TabFolderView> tabFolder_;
  std::shared_ptr<platform::ScrollView> tabScrollView_;
  std::shared_ptr<platform::View> addTabContainer_;
  std::shared_ptr<SimpleTableViewController> simpleTable_ = std::make_shared<SimpleTableViewController>();
  std::shared_ptr<BrowserSettingsController> settings_ = std::make_shared<BrowserSettingsController>();
  std::shared_ptr<platform::NavigationController> settingsNavigationController_;
  std::shared_ptr<UserAgentViewController> userAgentViewController_ = std::make_shared<UserAgentViewController>();
  std::shared_ptr<TimezoneViewController> timezoneViewController_;
  std::optional<platform::Color> navigationBarColor_;
  platform::ViewController* presentingScreen_ = nullptr;
  AdViewController* adViewController_ = nullptr;

  platform::TimerHandle loadingStatusTimer_;
  DataSavingCache dataSaving_;
  std::vector<platform::ObserverToken> observers_;

  std::shared_ptr<BookmarkProvider> bookmarkProvider_;
  std::shared_ptr<platform::PopoverController> webpageMgmtPopoverController_;
  std::string currentBookmarkTitle_;

  PageMenuController& pageMenu_ = onViews_.pageMenu;

  FindInPageController& findInPage_ = onViews_.findInPage;
  PageToolsController& pageTools_ = onViews_.pageTools;
  // The waits of after(); a list, as handles never move.
  std::list<platform::TimerHandle> delayedPerforms_;

  RemoteSessionHandover& sessionHandover_ = *onViews_.sessionHandover;
  BrowserCommandController& commands_ = onViews_.commands;
};

}  // namespace tandor
