#pragma once
// The browser screen: it shows and changes the browser's model (the tabs, the history and the
// older bookmark list) and turns its events into calls on the browser's collaborators (the
// address bar, the commands, the page menu and tools, the session hand-over), all of which the
// application owns; it owns the web pages screen, the settings screen and the tab strip. It restores the model at
// set-up, shows the tabs in one of three view modes (Tabs, Full, Split) laid out for the orientation, opens, selects,
// closes and resets tabs, shows short messages at the top and the bottom of the screen, keeps the toolbar in step with
// the active tab, and saves the model when the application resigns (wiping history, cache and
// cookies under private browsing).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/layout/ModeSlots.h"
#include "browser/settings/ColorPickerViewController.h"
#include "browser/tabs/TabsModel.h"
#include "common/ListControllerDelegate.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebViewDelegate.h"

namespace platform {
class ActionSheet;
class Button;
class Label;
class NavigationController;
class PopoverController;
class ScrollView;
class TimerHandle;
}  // namespace platform

namespace tandor {

class AdViewController;
class BookmarkProvider;
class BrowserControllers;
class BrowserProtocol;
class BrowserSettingsController;
class FacebookAppController;
class GeneratedImage;
class HelpDialogController;
class ListController;
class ListItem;
class ProfileConnections;
class RemoteConnection;
class SimpleTableViewController;
class TabFolderView;
class TimezoneViewController;
class UIWebViewBrowser;
class UserAgentViewController;
class VNCView;
class Vortimer;
struct BrowserChrome;
struct ScreenGeometry;

// Alert tags: a page's pop-up question; an untrusted server certificate.
inline constexpr int kPopupAlertTag = 200;
inline constexpr int kCertificateAlertTag = 1202;

class BrowserViewController : public platform::ViewController,
                              public platform::WebViewDelegate,
                              public platform::AlertViewDelegate,
                              public platform::TextFieldDelegate,
                              public ListControllerDelegate,
                              public platform::EventInterceptDelegate,
                              public ColorPickerViewControllerDelegate {
 public:
  using Tabs = std::vector<std::shared_ptr<BrowserObject>>;

  // `controllers`: the browser's state and collaborators, which the screen shows and drives; they
  // outlive the screen.
  explicit BrowserViewController(BrowserControllers& controllers);
  ~BrowserViewController() override;

  // Steps of the set-up in viewDidLoad that other screens call too.
  std::shared_ptr<BrowserObject> createDefaultBrowserObject();
  void initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool alwaysReload);
  void initializeViews();

  // Life cycle.
  void applicationWillEnterForeground();
  void applicationWillTerminate();
  void alertLightningBolt();
  void warnDataSaving();

  // Files.
  void archiveWebViews();
  void archiveHistory();
  void archiveBookmark();
  static std::filesystem::path dataFilePath(const std::string& name);

  // Messages.
  void showMessage(const std::string& text);
  void showMessageDuration(const std::string& text, double seconds);
  void showMessageBottomDuration(const std::string& text, double seconds);

  // Layout.
  void redrawViews(int mode);
  void updateActiveMode(int mode);
  // `name`: the notification that asks, or empty.
  void redrawCurrentView(const std::string& name = {});
  void redrawScreen();
  void userChangeWebView();
  void scrollTabView();
  void scrollTabViewToTabSelected();
  void showGamingKeyboard();
  // Closes the find bar.
  void closeSearchBox();
  void fullScreenMode();
  void normalScreenMode();
  void setNavigationBarStatus(bool hidden);

  // Toolbar. Whether each bar command is enabled and what it runs: the command controller.
  void updateUI();
  void updateLoadingStatus();
  void goBack();
  void restoreLastLocation();
  void displayActiveWebPageButtonPressed(bool show);
  void displaySettingsButtonPressed();
  void dismissBrowserSettings();
  void urlTogglePressed();
  void clearURLTextField();

  // Tabs.
  void addNewWebPageWithURL(const std::string& address);
  void addNewWebPage();
  void updateActiveBrowserObject(const std::shared_ptr<BrowserObject>& tab);
  // `name`: "webpagesTabDeleted" (the strip's selected tab), "webpagesDeleted" (`deleteIndex`).
  void deleteWebPage(const std::string& name, int deleteIndex = 0);
  void deleteHistory();
  void archiveOnRowChange();

  // Settings reactions.
  void changeUserAgentString(int type);
  void changeUserAgent();
  void setProfileCookies();
  void didReceiveMemoryWarning() override;
  // The pickers that the settings rows open on the settings navigation controller.
  void userAgentButtonChanged();
  void timezoneButtonChanged();
  // The session reads the stored time zone when it starts: nothing to do now.
  void changeTimezone() {}
  void dismissChangeUserAgent();
  void dismissChangeTimezone();

  // The colour of the bars and the tab strip.
  void selectColor();
  void colorPickerViewControllerDidSelectColor(ColorPickerViewController& picker,
                                               const platform::Color& color) override;
  const std::optional<platform::Color>& navigationBarColor() const;

  // Data saving: the data-saving cache in place of the platform's URL cache, or the platform's
  // back (the data-saving cache emptied). dataSavingChanged applies the settings' choice.
  void useSpecialDiskCache(bool use);
  void dataSavingChanged();
  const std::shared_ptr<Vortimer>& urlCache() const;

  // Address bar: typing, suggestions from the history, Return, and the Back button's history.
  // The work is the address bar's; the screen is the delegate of its text fields.
  bool textFieldShouldChangeCharactersInRangeReplacementString(platform::TextField& field, platform::TextSpan range,
                                                               const std::string& replacement) override;
  bool textFieldShouldBeginEditing(platform::TextField& field) override;
  bool textFieldShouldEndEditing(platform::TextField& field) override;
  bool textFieldShouldReturn(platform::TextField& field) override;
  void handleSuggestTimer();
  void showBackButtonHistory();
  void showBackButtonHistoryPopover();
  void historySelected(const std::optional<std::string>& url);

  // Picks from the browser's list screen: a history row makes that entry current and loads it,
  // an open-tabs row selects that tab.
  void itemSelectedFromController(const std::shared_ptr<ListItem>& item, ListController& controller) override;
  void longPressFromController(const std::shared_ptr<ListItem>&, ListController&) override {}
  void actionSelectedActionItemFromController(platform::BarButtonItem&, const std::string&,
                                              const std::shared_ptr<ListItem>&, ListController&) override {}
  const std::shared_ptr<ListController>& bookmarkList() const;

  // The help dialog: `url` loaded in its page, the dialog shown over the root screen as a form
  // sheet unless it is already; dismissHelp closes it.
  void openURLinDialog(const std::string& url);
  void dismissHelp();
  const std::shared_ptr<HelpDialogController>& helpDialogController() const;
  bool helpDialogShown() const;

  // Web view delegate: which navigations a page may make (links to named windows open in the
  // tab of that name, pop-ups by the pop-up setting), the loading state of the tabs, the
  // history, load failures.
  bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                  platform::NavigationType type) override;
  // Loads `url` in the tab whose target is `target` (any letter case), or in a new tab.
  bool targetLoadRequestUrlTarget(platform::WebView* webView, const std::string& url, const std::string& target);
  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void webViewDidFailLoadWithError(platform::WebView& webView, const platform::WebError& error) override;
  void webViewDidReceiveDownload(platform::WebView& webView, const platform::PageDownload& download) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

  // Bookmarks: the bookmark list (the tree, the open tabs, the active tab's history) and the
  // older flat list with its title alert.
  void displayNewWebPageButtonPressed(bool show);
  void addNewWebPageButtonPressed();
  void closeBookmark();
  void addBookMark();
  void addBookmarkWithTitle(const std::string& title);
  void selectBookMark();
  void textFieldDidEndEditing(platform::TextField& field) override;
  void alertViewDidDismissWithButtonIndex(platform::AlertView& alert, int buttonIndex) override;
  const std::shared_ptr<BookmarkProvider>& bookmarkProvider() const;
  const std::shared_ptr<platform::PopoverController>& webpageMgmtPopoverController() const;

  // The page menu: a 1.2 s hold on a local page asks the page what lies under the finger and
  // offers to save the page as a bookmark, open the link in a new tab or save the picture; in
  // the Split mode a touch on the other tab gives it the focus.
  // The work is the page menu's.
  bool interceptEvent(const platform::Event& event) override;
  void tapAndHoldAction();
  void contextualMenuAction(const platform::Dictionary& where);
  void openContextualMenuAtOriginal(platform::Point point, platform::Point original);
  void actionSheetClickedButtonAtIndex(platform::ActionSheet& sheet, int buttonIndex);
  void saveLinkToPhotoAlbum();
  platform::Size windowSize();
  platform::Point scrollOffset();

  // Page tools: find in page, the font step, printing, sharing, the location and what's-new
  // pages. A tab that streams a session answers with an alert instead.
  void searchText();
  int highlightAllOccurencesOfStringWebViewer(const std::string& text, BrowserProtocol* webView);
  void searchTextForward();
  void searchTextBackward();
  void setSearchTextButton();
  void removeAllHighlights(BrowserProtocol& webView);
  // `step` unset: the settings' font size.
  void fontSizeChanged(std::optional<int> step = std::nullopt);
  void printWebPage();
  void selectLocation();
  // `name`: the notification that asks ("houseAdClicked" opens the house ad's link).
  void launchWebPage(const std::string& name);
  void publishURLFacebook();
  bool searchTextView() const;
  const std::shared_ptr<FacebookAppController>& facebookAppController();

  // The remote session in a tab: one session view (`theView`) at a time, started in the
  // active tab, parked when the user leaves it and ended 30 s later, moved between the tabs of
  // the server's windows. The work is the session hand-over's.
  void startFlashSession();
  void flashTransitionOldBrowserStartFlashExistingSessionResume(platform::Rect rect,
                                                                const std::shared_ptr<platform::View>& oldBrowser,
                                                                bool startFlash, bool existingSession, bool resume);
  void showConnected(bool resumed);
  void stopFlashSession();
  void cleanUpFlashSessions();
  void handleFlashTimer();
  void stopFlashSessionImmediately();
  void terminateFlash(const platform::View* view);
  void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason);
  void sessionStarted(RemoteConnection& sender);
  void sessionResuming(RemoteConnection& sender);
  void sessionResumed(RemoteConnection& sender);
  void sessionStarted(VNCView& view);
  void sessionEnded(VNCView& view);
  void sessionResuming(VNCView& view);
  void sessionResumed(VNCView& view);
  void updateMovieImage(std::shared_ptr<GeneratedImage> image);
  void addNewTargetPage(const platform::Dictionary& userInfo);
  void updateTargetPage(const platform::Dictionary& userInfo);
  void switchFlashSessionTab();
  const std::shared_ptr<platform::View>& theView() const;

  // State that other screens and tests read.
  const Tabs& webViews() const;
  std::shared_ptr<BrowserObject> activeBrowserObject() const;
  const std::string& partnerSearchString() const;
  void setPartnerSearchString(const std::string& prefix);
  int activemode() const;
  bool isFullScreenMode() const;
  bool addedNewTab() const;
  bool addWebPageMenuOpened() const;
  double screenWidth() const;
  double screenHeight() const;
  const ScreenGeometry& geometry() const;
  int currentOrientation() const;
  const BrowserChrome& chrome() const;
  TabFolderView* tabFolder() const;
  platform::ScrollView* tabScrollView() const;
  platform::View* addTabButtonContainer() const;
  platform::View* brightnessView() const;
  const std::shared_ptr<SimpleTableViewController>& simpleTableViewController() const;
  const std::shared_ptr<BrowserSettingsController>& browserSettingsController() const;
  const std::shared_ptr<UserAgentViewController>& userAgentViewController() const;
  const std::shared_ptr<TimezoneViewController>& timezoneViewController() const;
  const std::shared_ptr<platform::NavigationController>& settingsNavigationController() const;
  int netActivityReqs() const;
  const platform::TimerHandle& loadingStatusTimer() const;

  void setSettingsNavigationController(std::shared_ptr<platform::NavigationController> controller);
  // The screen that presents the browser's modal screens (the root screen); this one when unset.
  void setPresentingScreen(platform::ViewController* screen);
  void setAdViewController(AdViewController* strip);

  // Configuration profile: the product's web service is asked at set-up and on becoming active,
  // and its reply tunes the search address, the home page, the banner strip and its house ad, the
  // share link, the version gate and the session's settings. The requests are the profile
  // connections'.
  void startAsyncLoadTag(const std::string& url, const std::string& tag);
  ProfileConnections& profileConnections();
  const platform::Dictionary& profiledict() const;

  // Session controls: the keyboard button and its key bar, typing captured for the framebuffer
  // engine with the latched Ctrl, Alt and Fn, the game keys, the mouse modes, the game and app
  // buttons, and the system keyboard over a session. Each acts on the active tab's session view.
  void keyboardToolbarButtonPressed();
  void specialKeyPressed(const platform::Button& item);
  void normalKeyPressed(const platform::Button& key);
  void normalKeyPressedUp(const platform::Button& key);
  void specialActionKeyPressed(const platform::Button& key);
  void specialActionKeyPressedUp(const platform::Button& key);
  // Moves the mode control only; the session keeps its mode until the user touches it.
  void changeMouseMode(int mode);
  void gameHomePage();
  void heartButtonPressed();
  // The close button of the phone's suggestion list.
  void dismissURLSuggestiPhone();
  void connectToGameServer();
  void showFBGamesGamingKeyboard();
  void hideCustomButtons();
  void showKeyboard();
  void hideKeyboard();
  void keyboardWasShown(const platform::Dictionary& userInfo);
  void keyboardWasHidden();
  void keyboardMoved(const platform::Dictionary& userInfo);
  void textChanged();
  const std::shared_ptr<platform::Label>& mouseModeNotice() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation to, double duration) override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;

 private:
  // The view work that the collaborators ask for through their own interfaces (BrowserViewSide.h).
  class ViewSide;
  // The screen's state and collaborators (BrowserViewControllerMembers.h).
  struct Members;
  std::unique_ptr<Members> m_;
};

}  // namespace tandor
