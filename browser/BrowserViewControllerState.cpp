// The screen's operations that its collaborators carry out, as short forwards, and its state as
// other screens and tests read it.
#include "browser/BrowserViewControllerMembers.h"
#include "platform/foundation/AppFolders.h"

namespace tandor {

std::filesystem::path BrowserViewController::dataFilePath(const std::string& name) {
  return platform::AppFolders::dataFilePath(name);
}

void BrowserViewController::archiveWebViews() { m_->model_.archiveWebViews(); }

void BrowserViewController::archiveHistory() { m_->model_.archiveHistory(); }

void BrowserViewController::archiveBookmark() { m_->model_.archiveBookmark(); }

void BrowserViewController::closeSearchBox() { m_->findInPage_.close(); }

// A tab without an address of its own opens on the home page and then takes the same path as the
// others: addNewWebPageWithURL appends it, makes it the active tab and starts the load.
void BrowserViewController::addNewWebPage() { addNewWebPageWithURL(m_->model_.homepageURL()); }

const std::optional<platform::Color>& BrowserViewController::navigationBarColor() const {
  return m_->navigationBarColor_;
}

const std::shared_ptr<Vortimer>& BrowserViewController::urlCache() const { return m_->dataSaving_.urlCache(); }

// The reference is to the member itself, and ViewSide::showListOverScreen puts a new list in that
// member. A caller that needs one particular list for longer must copy the pointer.
const std::shared_ptr<ListController>& BrowserViewController::bookmarkList() const { return m_->bookmarkList_; }

const std::shared_ptr<HelpDialogController>& BrowserViewController::helpDialogController() const {
  return m_->helpDialogController_;
}

bool BrowserViewController::helpDialogShown() const { return m_->helpDialogShown_; }

const std::shared_ptr<BookmarkProvider>& BrowserViewController::bookmarkProvider() const {
  return m_->bookmarkProvider_;
}

const std::shared_ptr<platform::PopoverController>& BrowserViewController::webpageMgmtPopoverController() const {
  return m_->webpageMgmtPopoverController_;
}

void BrowserViewController::fontSizeChanged(std::optional<int> step) { m_->pageTools_.fontSizeChanged(step); }

void BrowserViewController::printWebPage() { m_->pageTools_.printWebPage(); }

void BrowserViewController::selectLocation() { m_->pageTools_.selectLocation(); }

void BrowserViewController::publishURLFacebook() { m_->pageTools_.publishURLFacebook(); }

// True while the find bar is open; the result is a flag, not a view.
bool BrowserViewController::searchTextView() const { return m_->findInPage_.isOpen(); }

const std::shared_ptr<FacebookAppController>& BrowserViewController::facebookAppController() {
  return m_->pageTools_.facebookAppController();
}

void BrowserViewController::startFlashSession() { m_->sessionHandover_.startFlashSession(); }

void BrowserViewController::flashTransitionOldBrowserStartFlashExistingSessionResume(
    platform::Rect rect, const std::shared_ptr<platform::View>& oldBrowser, bool startFlash, bool existingSession,
    bool resume) {
  m_->sessionHandover_.flashTransitionOldBrowserStartFlashExistingSessionResume(rect, oldBrowser, startFlash,
                                                                                existingSession, resume);
}

void BrowserViewController::showConnected(bool resumed) { m_->sessionHandover_.showConnected(resumed); }

void BrowserViewController::stopFlashSession() { m_->sessionHandover_.stopFlashSession(); }

void BrowserViewController::cleanUpFlashSessions() { m_->sessionHandover_.cleanUpFlashSessions(); }

void BrowserViewController::handleFlashTimer() { m_->sessionHandover_.handleFlashTimer(); }

void BrowserViewController::stopFlashSessionImmediately() { m_->sessionHandover_.stopFlashSessionImmediately(); }

// For a tab in flash mode, deleteHistory calls this before it clears the tab's history and
// replaces its page, and only when theView() is not null.
void BrowserViewController::terminateFlash(const platform::View* view) { m_->sessionHandover_.terminateFlash(view); }

void BrowserViewController::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) {
  m_->sessionHandover_.connectionHasTerminatedWithReason(sender, reason);
}

void BrowserViewController::sessionStarted(RemoteConnection& sender) { m_->sessionHandover_.sessionStarted(sender); }

void BrowserViewController::sessionResuming(RemoteConnection& sender) { m_->sessionHandover_.sessionResuming(sender); }

void BrowserViewController::sessionResumed(RemoteConnection& sender) { m_->sessionHandover_.sessionResumed(sender); }

// Remote connections and VNC views report the same events through overloads, so the argument's
// type alone picks the handler in the session hand-over.
void BrowserViewController::sessionStarted(VNCView& view) { m_->sessionHandover_.sessionStarted(view); }

void BrowserViewController::sessionEnded(VNCView& view) { m_->sessionHandover_.sessionEnded(view); }

void BrowserViewController::sessionResuming(VNCView& view) { m_->sessionHandover_.sessionResuming(view); }

void BrowserViewController::sessionResumed(VNCView& view) { m_->sessionHandover_.sessionResumed(view); }

void BrowserViewController::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  m_->sessionHandover_.updateMovieImage(std::move(image));
}

void BrowserViewController::addNewTargetPage(const platform::Dictionary& userInfo) {
  m_->sessionHandover_.addNewTargetPage(userInfo);
}

void BrowserViewController::updateTargetPage(const platform::Dictionary& userInfo) {
  m_->sessionHandover_.updateTargetPage(userInfo);
}

// After removing a tab, deleteWebPage calls this if the tab that is then active has a target
// starting with kFlashTargetPrefix.
void BrowserViewController::switchFlashSessionTab() { m_->sessionHandover_.switchFlashSessionTab(); }

const std::shared_ptr<platform::View>& BrowserViewController::theView() const { return m_->sessionHandover_.theView(); }

// Gives the live list, not a copy: addNewWebPageWithURL appends to it and deleteWebPage can remove
// from it, so an index or iterator taken before either call may no longer fit afterwards.
const BrowserViewController::Tabs& BrowserViewController::webViews() const { return m_->tabs_.tabs(); }

// Returned by value, so the caller's share keeps the tab alive even if it is closed meanwhile. The
// pointer can be null; updateUI and updateLoadingStatus test it and stop there.
std::shared_ptr<BrowserObject> BrowserViewController::activeBrowserObject() const { return m_->tabs_.active(); }

const std::string& BrowserViewController::partnerSearchString() const { return m_->addressBar_.searchURL(); }

void BrowserViewController::setPartnerSearchString(const std::string& prefix) { m_->addressBar_.setSearchURL(prefix); }

int BrowserViewController::activemode() const { return m_->activemode_; }

bool BrowserViewController::isFullScreenMode() const { return m_->isFullScreenMode_; }

bool BrowserViewController::addedNewTab() const { return m_->addedNewTab_; }

bool BrowserViewController::addWebPageMenuOpened() const { return m_->addWebPageMenuOpened_; }

double BrowserViewController::screenWidth() const { return m_->screenWidth_; }

double BrowserViewController::screenHeight() const { return m_->screenHeight_; }

const ScreenGeometry& BrowserViewController::geometry() const { return m_->geometry_; }

int BrowserViewController::currentOrientation() const { return m_->currentOrientation_; }

// The orientation in geometry_ picks the list, so a mode's slot count can differ between portrait
// and landscape. deleteWebPage compares that count with the number of tabs: with 4 slots and 4
// tabs, 4 <= 4 holds and the tab starts over on the home page; with 5 tabs it is removed.
const ModeSlotLists& BrowserViewController::Members::modeViews() const {
  return geometry_.portrait ? views_.portrait : views_.landscape;
}

const BrowserChrome& BrowserViewController::chrome() const { return m_->chrome_; }

// Can be null; deleteWebPage and updateUI test for that. The pointer carries no ownership, so the
// caller must not delete it or keep it beyond the screen's own hold on the view.
TabFolderView* BrowserViewController::tabFolder() const { return m_->tabFolder_.get(); }

platform::ScrollView* BrowserViewController::tabScrollView() const { return m_->tabScrollView_.get(); }

platform::View* BrowserViewController::addTabButtonContainer() const { return m_->addTabContainer_.get(); }

platform::View* BrowserViewController::brightnessView() const { return m_->brightnessView_.get(); }

const std::shared_ptr<SimpleTableViewController>& BrowserViewController::simpleTableViewController() const {
  return m_->simpleTable_;
}

const std::shared_ptr<BrowserSettingsController>& BrowserViewController::browserSettingsController() const {
  return m_->settings_;
}

const std::shared_ptr<UserAgentViewController>& BrowserViewController::userAgentViewController() const {
  return m_->userAgentViewController_;
}

const std::shared_ptr<TimezoneViewController>& BrowserViewController::timezoneViewController() const {
  return m_->timezoneViewController_;
}

// May be null: the settings screen and the user-agent and time-zone pickers then do not open.
const std::shared_ptr<platform::NavigationController>& BrowserViewController::settingsNavigationController() const {
  return m_->settingsNavigationController_;
}

// Counts the requests for the network indicator not yet released. Two requests and one release
// leave 1, and the indicator stays on; the next release brings 0 and turns it off, and a further
// one is held at 0.
int BrowserViewController::netActivityReqs() const { return m_->netActivityReqs_; }

const platform::TimerHandle& BrowserViewController::loadingStatusTimer() const { return m_->loadingStatusTimer_; }

void BrowserViewController::setSettingsNavigationController(
    std::shared_ptr<platform::NavigationController> controller) {
  m_->settingsNavigationController_ = std::move(controller);
}

// Kept as a plain pointer without ownership, so the given screen must outlive its use here or be
// replaced by null, which makes this screen present for itself.
void BrowserViewController::setPresentingScreen(platform::ViewController* screen) { m_->presentingScreen_ = screen; }

// Also a borrowed pointer. Null is allowed: launchPages then gives an empty ad address and
// deactivateAds does nothing.
void BrowserViewController::setAdViewController(AdViewController* strip) { m_->adViewController_ = strip; }

void BrowserViewController::startAsyncLoadTag(const std::string& url, const std::string& tag) {
  m_->profile_.startAsyncLoadTag(url, tag);
}

ProfileConnections& BrowserViewController::profileConnections() { return m_->profile_; }

const platform::Dictionary& BrowserViewController::profiledict() const { return m_->profile_.profiledict(); }

void BrowserViewController::specialKeyPressed(const platform::Button& item) {
  m_->sessionKeys_.specialKeyPressed(item);
}

// The flag tells the session keys a press (true) from a release (false), so both events of a
// button must reach their own method here.
void BrowserViewController::normalKeyPressed(const platform::Button& key) { m_->sessionKeys_.typeGameKey(key, true); }

void BrowserViewController::normalKeyPressedUp(const platform::Button& key) {
  m_->sessionKeys_.typeGameKey(key, false);
}

void BrowserViewController::specialActionKeyPressed(const platform::Button& key) {
  m_->sessionKeys_.sendSpecialGameKey(key, true);
}

void BrowserViewController::specialActionKeyPressedUp(const platform::Button& key) {
  m_->sessionKeys_.sendSpecialGameKey(key, false);
}

// The mode is used directly as a segment index, and the control itself holds the choice:
// ViewSide::chosenMouseMode reads it back from there.
void BrowserViewController::changeMouseMode(int mode) { m_->chrome_.mouseModeButton->setSelectedSegmentIndex(mode); }

void BrowserViewController::heartButtonPressed() { m_->settings_->shareLinkByFacebook(); }

void BrowserViewController::dismissURLSuggestiPhone() { m_->addressBar_.dismissURLSuggestiPhone(); }

void BrowserViewController::textChanged() { m_->sessionKeys_.textChanged(); }

const std::shared_ptr<platform::Label>& BrowserViewController::mouseModeNotice() const { return m_->mouseModeNotice_; }

// Asked of the session hand-over on each call rather than stored here, so no old session is kept
// when the active tab changes.
RemoteBrowserProtocol* BrowserViewController::Members::sessionControlsTarget() const {
  return sessionHandover_.activeTabSession();
}

// Settings are presented and dismissed through this one choice, so both calls must find the same
// screen. If setPresentingScreen changes the pointer while the settings are up,
// dismissBrowserSettings sends the dismissal to the new screen and not to the one that presented
// them.
platform::ViewController& BrowserViewController::Members::presentingScreen() {
  return presentingScreen_ ? *presentingScreen_ : screen_;
}

}  // namespace tandor
