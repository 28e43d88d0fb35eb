// The remote session in the browser's tabs: the active tab switched to the one session view
// (`theView`) and back, the overlay that covers the switch, parking the view when the user
// leaves the session and ending it 30 s later, ending it for good, the session's callbacks, and
// the server's browser windows as tabs named "flashtarget<id>" (or closed, or shown in the
// current tab, by the pop-up setting) to which the one session view moves as they get the focus.
#include "browser/session/RemoteSessionHandover.h"

#include <algorithm>

#include "browser/layout/ModeSlots.h"
#include "browser/model/VersionGate.h"
#include "browser/settings/SettingsNotifications.h"
#include "common/CommonUtils.h"
#include "common/SharedDefaultsKeys.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Url.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include "platform/web/WebView.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCView.h"
#include "session/wire/SessionDefaultsKeys.h"
#include "shell/Nelvora.h"

namespace tandor {

using platform::Rect;

namespace {

constexpr double kOverlayDimAlpha = 0.5;
constexpr double kOverlayInSeconds = 2.0;
constexpr double kOverlayOutSeconds = 1.0;
constexpr double kRestoredSeconds = 2.0;
// A measured session length is clamped to 5 hours (18000 s), and only one above 300 s is reported
// as a significant event.
constexpr double kLongestSessionSeconds = 18000;
constexpr double kRatedSessionSeconds = 300;
// With all four margins flexible, the overlay's label stays centred when the screen changes size.
constexpr unsigned kCentredMask = platform::AutoresizingFlexibleLeftMargin | platform::AutoresizingFlexibleRightMargin |
                                  platform::AutoresizingFlexibleTopMargin | platform::AutoresizingFlexibleBottomMargin;
constexpr unsigned kStretchMask = platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight;

void removeFromSuperview(const std::shared_ptr<platform::View>& view) {
  if (view) view->removeFromSuperview();
}

// The banner of a connected session whose network has the bandwidth `setting`. `reused`: shown by the
// reuse of a parked view, whose local-access warning reads a little differently.
struct ConnectedBanner {
  std::string text;
  double seconds;
  int lines;
};

// Only a stored 0 for direct access selects the warning, shown for 7 s; a missing value falls
// through to the bandwidth text, shown for 5 s. The setting counts from 0 but is displayed from 1,
// so 0 reads "1" and gets only the advice to increase, while 5 reads "6" and gets only the advice
// to decrease.
ConnectedBanner connectedBanner(bool reused, int setting) {
  auto& defaults = platform::UserDefaults::standard();
  std::string text = platform::localized("Streaming session connected.");
  auto access = defaults.objectForKey(QuilmDirectAccess);
  if (access && access->integerValue() == 0) {
    text += platform::localized(
        reused
            ? " Local Access is ON. Turn Local Access OFF if not needed.\r\nOtherwise, your streaming performance may "
              "be slow or severely degraded."
            : " \r\nLocal Access is ON. Turn it OFF if not needed. Otherwise, your streaming performance may be slow "
              "or severely degraded.");
    return {text, 7.0, 7};
  }
  text += "\r\nBandwidth Setting:" + std::to_string(setting + 1) + "\r\n";
  if (setting == 0) {
    text += platform::localized("Increase bandwidth for faster & sharper video in faster network");
  } else if (setting == 5) {
    text += platform::localized("Decrease bandwidth if you experience freezing and choppiness.");
  } else {
    text += platform::localized(
        "Decrease bandwidth for slower network. Increase bandwidth for faster & sharper performance in faster network");
  }
  return {text, 5.0, 7};
}

// The overlay that a session keeps while it connects or reconnects: it goes with the session.
void removeSessionOverlay(RemoteBrowserProtocol& session) {
  // The views must leave the screen before the session forgets them, as nothing else may lead to
  // them afterwards. The indicator is a subview of the label and goes with it. Missing views are
  // skipped, so the call also works without an overlay.
  removeFromSuperview(session.flashMessage());
  removeFromSuperview(session.dimView());
  session.setFlashMessage(nullptr);
  session.setDimView(nullptr);
  session.setActivityFlashIndicator(nullptr);
}

bool isRemoteTarget(const BrowserObject& tab) { return tab.target() && tab.target()->starts_with(kFlashTargetPrefix); }

// Compared with <=, so a setting of 0 or below blocks popups.
constexpr int kPopupBlockerOn = 0;

// The address as the tab records it: the URL's text when the text makes one, else the text.
std::string pageAddress(const std::string& text) {
  auto url = platform::Url::parse(text);
  return url ? url->string() : text;
}

}  // namespace

RemoteSessionHandover::RemoteSessionHandover(TabsModel& tabs, SessionHandoverView& view, SessionViewFactory makeView)
    : tabs_(tabs), view_(view), makeView_(std::move(makeView)) {}

RemoteSessionHandover::~RemoteSessionHandover() {
  // The notification handlers and the timer's callback hold a plain `this`, so both are given up
  // before anything else is torn down.
  observers_.clear();
  flashTimer_.stop();
  // The session view may outlive the hand-over for a moment: it must not report to it any more.
  if (auto* running = session()) {
    running->setDelegate(nullptr);
    running->disconnect();
  }
}

void RemoteSessionHandover::registerObservers() {
  auto& center = platform::NotificationCenter::defaultCenter();
  // Meant to be called once: a second call would add the same three handlers again, and each
  // notification would then be handled twice.
  observers_.push_back(
      center.addObserver(kStopFlashSessionImmediatelyNotification, [this](auto&) { stopFlashSessionImmediately(); }));
  observers_.push_back(center.addObserver(kAddNewTargetPageNotification,
                                          [this](const platform::Notification& n) { addNewTargetPage(n.userInfo); }));
  observers_.push_back(center.addObserver(kUpdateTargetPageNotification,
                                          [this](const platform::Notification& n) { updateTargetPage(n.userInfo); }));
}

std::shared_ptr<platform::View> RemoteSessionHandover::makeSessionView(Rect frame) {
  // Only a stored 0 chooses the framebuffer engine.
  auto engine = platform::UserDefaults::standard().objectForKey(QuilmFlashEngineV2);
  if (engine && engine->integerValue() == 0) return std::make_shared<UIFlashViewBrowser>(frame);
  return std::make_shared<UIRemoteViewBrowser>(frame);
}

// --- Starting -----------------------------------------------------------------------------

std::shared_ptr<BrowserObject> RemoteSessionHandover::tabTakingTheSession() {
  view_.closeFindBar();
  auto active = tabs_.active();
  if (!active) return nullptr;
  // A tab showing a session already has nothing to take.
  if (active->isFlashMode()) return nullptr;
  // A parked session is about to be used again, so its pending end is called off. This comes after
  // the checks: when no tab can take the session, the timer keeps running and the parked view
  // still ends on time.
  flashTimer_.stop();
  return active;
}

void RemoteSessionHandover::startFlashSession() {
  if (versionUpgradeRequired()) {
    auto alert = std::make_shared<platform::AlertView>(platform::localized("Update Required"),
                                                       platform::localized("Version upgrade at app store is required."),
                                                       nullptr, platform::localized("Ok"));
    alert->show();
    return;
  }
  auto active = tabTakingTheSession();
  if (!active) return;
  auto web = active->browser();
  // The frame and the page view are taken now because both branches below replace the tab's
  // browser with the session view. Without a page view the session fills the screen.
  Rect frame = web ? web->frame() : view_.screenView()->bounds();
  if (theView_) {
    reuseSessionView(frame, web);
  } else {
    createSessionView(frame, web);
  }
  // Asked for only now, since createSessionView() may just have made the session. Both branches
  // leave the view in the active tab, and the session is told which tab that is.
  if (auto* running = session()) running->setBrowserObject(active);
  view_.redrawActiveMode();
  CommonUtils::analyticsTrackEventActionEventLabelEventValue("", "flash", "flashstarted", platform::Value(1L));
}

void RemoteSessionHandover::reuseSessionView(Rect frame, const std::shared_ptr<platform::View>& web) {
  // Precondition: theView_ is set and a tab is active. The overlay goes up first and covers the
  // moves below: the view is taken from whichever tab holds it, then handed to the active tab.
  flashTransitionOldBrowserStartFlashExistingSessionResume(frame, web, true, true, false);
  session()->gotoLocation(std::string(kBlankPage));
  // The tabs are copied: taking the view from a tab may lay the screen out again.
  auto tabs = tabs_.tabs();
  for (auto& tab : tabs) {
    // Windows left over from the earlier use are closed on the server and their tabs renamed, so
    // that later reports no longer find them by id.
    if (isRemoteTarget(*tab)) giveUpRemoteTab(*tab);
    if (tab->browser() == theView_) {
      // The old frame is kept for a tab that is still on screen: it gets a native page in the same
      // place, under the overlay that announces the exit.
      auto oldFrame = theView_->frame();
      takeSessionViewFromTab(*tab);
      if (tab->isActiveView() && tab->browser()) {
        tab->browser()->setFrame(oldFrame);
        flashTransitionOldBrowserStartFlashExistingSessionResume(tab->browser()->frame(), nullptr, false, false, false);
      }
    }
  }
  auto active = tabs_.active();
  theView_->setFrame(frame);
  // Reverses the enterBackground() of parking; it comes before the cookies and the activation are
  // sent.
  session()->enterForeground();
  session()->sendCookies();
  active->setBrowser(theView_);
  active->setTarget(std::string(kFlashSessionTarget));
  // Window "0" is special throughout: giveUpRemoteTab() does not close it, addNewTargetPage()
  // ignores it, and deleting its tab sends it to the blank page.
  session()->sendActivateTab("0");
  view_.showGamingKeyboard();
}

void RemoteSessionHandover::createSessionView(Rect frame, const std::shared_ptr<platform::View>& web) {
  theView_ = makeView_(frame);
  // theView_ must already be set: this kind of overlay is stored in the session, where
  // showConnected() finds it later. It has no time limit and stays until the session draws or
  // ends.
  flashTransitionOldBrowserStartFlashExistingSessionResume(frame, web, true, false, false);
  view_.showTouchMouseMode();
  // Keeps the device awake during the session; terminateFlash() turns the idle timer on again.
  platform::Application::shared().setIdleTimerDisabled(true);
  auto* running = session();
  // The delegate is set before the connection starts, so that its first callbacks already arrive
  // here.
  running->setDelegate(this);
  running->startFlashConnection();
  // The page view stays alive in the session until the first drawing start; sessionStartedIn()
  // drops it then, or terminateFlash() if the connection ends earlier.
  running->setOldWebView(web);
  auto active = tabs_.active();
  active->setBrowser(theView_);
  active->setTarget(std::string(kFlashSessionTarget));
}

// The tab must have passed isRemoteTarget(), as the target is read and cut without a check. A
// target "flashtarget7" gives the id "7": the tab is renamed to the old prefix plus "7", and the
// server is asked to close window 7.
void RemoteSessionHandover::giveUpRemoteTab(BrowserObject& tab) {
  std::string id = tab.target()->substr(std::string(kFlashTargetPrefix).size());
  tab.setTarget(kOldTargetPrefix + id);
  if (theView_ && id != "0") session()->sendCloseTab(id);
}

void RemoteSessionHandover::takeSessionViewFromTab(BrowserObject& tab) {
  // Needs theView_. The view is taken off the screen but kept alive, and the tab gets a page view
  // of its own at the same frame. The caller then decides where the session goes.
  if (theView_->superview()) {
    theView_->removeFromSuperview();
    theView_->setHidden(true);
  }
  // The page kept from the time before the session would otherwise stay behind, still loading,
  // beside the new one.
  if (auto kept = session()->oldWebView()) {
    dropPageView(kept);
    session()->setOldWebView(nullptr);
  }
  view_.initBrowserObjectWithWebViewAndAlwaysReload(tab, true);
  tab.browser()->setFrame(theView_->frame());
}

// --- The overlay --------------------------------------------------------------------------

void RemoteSessionHandover::flashTransitionOldBrowserStartFlashExistingSessionResume(
    Rect rect, const std::shared_ptr<platform::View>& oldBrowser, bool startFlash, bool existingSession, bool resume) {
  // An overlay that the session still holds is removed first, so that two never lie on top of each
  // other.
  auto* running = session();
  if (running) removeSessionOverlay(*running);
  // The label is 300 by 220 and sits 20 points above the middle, since its top is 130 and not 110
  // above it. In a rect of 768 by 1000 at the origin it starts at (234, 370) and its centre is at
  // y 480. The spinner, 50 wide at x 125, is centred in it.
  auto label = std::make_shared<platform::Label>(
      Rect(rect.origin.x + rect.size.width / 2 - 150, rect.origin.y + rect.size.height / 2 - 130, 300, 220));
  label->setTextColor(platform::Color::white());
  label->setFont(platform::Font::boldSystemFontOfSize(15));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(7);
  label->setLineBreakMode(platform::LineBreakMode::WordWrap);
  label->setBackgroundColor(platform::Color::gray(0, 0.7f));
  label->setAutoresizingMask(kCentredMask);
  auto indicator = std::make_shared<platform::ActivityIndicatorView>(Rect(125, 20, 50, 50));
  indicator->setHidesWhenStopped(true);
  label->addSubview(indicator);
  indicator->startAnimating();
  auto dim = std::make_shared<platform::View>(rect);
  dim->setBackgroundColor(platform::Color::black());
  dim->setUserInteractionEnabled(true);
  dim->setAutoresizingMask(kStretchMask);
  // The dim view goes in before the label, which therefore lies above it.
  view_.screenView()->addSubview(dim);
  view_.screenView()->addSubview(label);

  // Leaving the session: the dim view fades out within a second and the overlay removes itself.
  // Neither `existingSession` nor `resume` plays a part here.
  if (!startFlash) {
    label->setText(platform::localized("Exiting streaming session.\nNative browsing reverted."));
    dim->setAlpha(kOverlayDimAlpha);
    // The completion removes the three views even if the hand-over is gone by then; only the
    // redraw depends on it being alive.
    platform::View::animate(
        kOverlayOutSeconds, [dim] { dim->setAlpha(0); },
        [indicator, label, dim, redraw = whileAlive([this] { view_.redrawActiveMode(); })](bool) {
          indicator->removeFromSuperview();
          label->removeFromSuperview();
          dim->removeFromSuperview();
          redraw(true);
        });
    return;
  }
  label->setText(platform::localized(resume ? "Reconnecting to streaming session..."
                                            : "Connecting to streaming session\nfor browsing Flash websites..."));
  dim->setAlpha(0);
  // A connection still to be made has no known length, so the overlay is handed to the session
  // instead of being removed by a completion here. The dim view fades in from 0 to 0.5.
  if (!existingSession) {
    if (running) {
      running->setDimView(dim);
      running->setActivityFlashIndicator(indicator);
      running->setFlashMessage(label);
    }
    platform::View::animate(kOverlayInSeconds, [dim] { dim->setAlpha(kOverlayDimAlpha); });
    return;
  }
  dim->setAlpha(kOverlayDimAlpha);
  // Held weakly so that the waiting completion does not keep a closed page alive. The comparison
  // with theView_ in the completion prevents the session view itself from being dropped as the old
  // page.
  std::weak_ptr<platform::View> weakOld = oldBrowser;
  platform::View::animate(
      kOverlayInSeconds, [] {}, whileAlive([this, label, dim, indicator, weakOld] {
        label->removeFromSuperview();
        dim->removeFromSuperview();
        if (auto old = weakOld.lock(); old && old != theView_) dropPageView(old);
        auto* shown = session();
        // The session may have ended, or its tab may have left the screen, since the overlay went
        // up. Then there is nothing to announce, and the overlay is already gone.
        if (!shown || !sessionShownInActiveView()) return;
        auto banner = connectedBanner(true, CommonUtils::bandwidthSetting(shown->onMobileNetwork()));
        label->setNumberOfLines(banner.lines);
        showTransitionOverlayAgain(banner.text, banner.seconds, label, dim, indicator);
      }));
}

// Accepts null. A web view also stops loading and loses its delegate, so that a page nobody sees
// sends no more callbacks; any other view is only taken off the screen.
void RemoteSessionHandover::dropPageView(const std::shared_ptr<platform::View>& view) {
  if (!view) return;
  view->removeFromSuperview();
  if (auto* web = dynamic_cast<platform::WebView*>(view.get())) {
    web->stopLoading();
    web->setDelegate(nullptr);
  }
}

// Wraps work that uses a plain `this` for an animation's completion, whose bool is ignored. The
// hand-over must be owned by a shared_ptr: without one weak_from_this() is empty and the work
// would never run.
std::function<void(bool)> RemoteSessionHandover::whileAlive(std::function<void()> work) {
  return [alive = weak_from_this(), work = std::move(work)](bool) {
    if (alive.lock()) work();
  };
}

bool RemoteSessionHandover::sessionShownInActiveView() const {
  if (!theView_) return false;
  // Both conditions must hold for the same tab. A view held by a tab in the background gives
  // false, and so does a parked one that no tab holds.
  return std::any_of(tabs_.tabs().begin(), tabs_.tabs().end(),
                     [this](const auto& tab) { return tab->browser() == theView_ && tab->isActiveView(); });
}

void RemoteSessionHandover::showTransitionOverlayAgain(const std::string& text, double seconds,
                                                       const std::shared_ptr<platform::Label>& label,
                                                       const std::shared_ptr<platform::View>& dim,
                                                       const std::shared_ptr<platform::View>& indicator) {
  // The order matters: the session view is added first, then the dim view and the label, so that
  // the banner ends up above the session while it fades.
  view_.screenView()->addSubview(theView_);
  theView_->setHidden(false);
  label->setText(text);
  view_.screenView()->addSubview(dim);
  view_.screenView()->addSubview(label);
  // The completion touches only the views it captured, so it needs no whileAlive().
  platform::View::animate(
      seconds, [dim] { dim->setAlpha(0); },
      [dim, label, indicator](bool) {
        dim->removeFromSuperview();
        label->removeFromSuperview();
        removeFromSuperview(indicator);
      });
}

void RemoteSessionHandover::showConnected(bool resumed) {
  auto* running = session();
  if (!running) return;
  // A session that draws in a hidden tab shows no banner, but its connecting overlay must still
  // go, or it would keep covering the page on screen.
  if (!sessionShownInActiveView()) {
    removeSessionOverlay(*running);
    return;
  }
  // The banner shows at every drawing start: once the last one has faded, a new overlay holds it.
  if (!running->flashMessage() || !running->dimView()) {
    // These flags select the kind of overlay that is stored in the session, so flashMessage() and
    // dimView() are set again for the lines below.
    flashTransitionOldBrowserStartFlashExistingSessionResume(theView_->frame(), nullptr, true, false, false);
  }
  auto label = std::dynamic_pointer_cast<platform::Label>(running->flashMessage());
  auto dim = running->dimView();
  view_.screenView()->addSubview(theView_);
  theView_->setHidden(false);
  // Both views are taken out and added again after the session view, which was just put on the
  // screen and would otherwise lie over them.
  label->removeFromSuperview();
  dim->removeFromSuperview();
  std::string text;
  double seconds = kRestoredSeconds;
  if (resumed) {
    text = platform::localized("Streaming session restored.");
  } else {
    auto banner = connectedBanner(false, CommonUtils::bandwidthSetting(running->onMobileNetwork()));
    text = banner.text;
    seconds = banner.seconds;
    label->setNumberOfLines(banner.lines);
  }
  label->setText(text);
  view_.screenView()->addSubview(dim);
  view_.screenView()->addSubview(label);
  // The session may end during the fade. The completion always removes the captured views, but
  // clears the session's references only if its view still exists.
  std::weak_ptr<platform::View> weakSession = theView_;
  platform::View::animate(
      seconds, [dim] { dim->setAlpha(0); },
      [dim, label, weakSession](bool) {
        label->removeFromSuperview();
        dim->removeFromSuperview();
        auto* shown = dynamic_cast<RemoteBrowserProtocol*>(weakSession.lock().get());
        if (!shown) return;
        shown->setActivityFlashIndicator(nullptr);
        shown->setDimView(nullptr);
        shown->setFlashMessage(nullptr);
      });
  view_.redrawActiveMode();
}

// --- Parking and ending -------------------------------------------------------------------

RemoteBrowserProtocol* RemoteSessionHandover::activeTabSession() const {
  // Null without an active tab, outside flash mode, or when the tab's view does not implement the
  // session interface.
  auto tab = tabs_.active();
  return tab && tab->isFlashMode() ? dynamic_cast<RemoteBrowserProtocol*>(tab->browser().get()) : nullptr;
}

void RemoteSessionHandover::stopFlashSession() {
  auto active = tabs_.active();
  if (!active || !theView_) return;
  // Read first, before the tab is set up again with a page view below.
  lastFlashSessionURL_ = active->weburl();
  session()->enterBackground();
  session()->gotoLocation(std::string(kBlankPage));
  view_.deactivateAds();
  view_.initBrowserObjectWithWebViewAndAlwaysReload(*active, true);
  // Called while theView_ still has its place, since the overlay and the new page view both take
  // its frame.
  flashTransitionOldBrowserStartFlashExistingSessionResume(theView_->frame(), nullptr, false, true, false);
  active->browser()->setFrame(theView_->frame());
  theView_->removeFromSuperview();
  theView_->setHidden(true);
  // The view stays alive while parked. A start within this time stops the timer in
  // tabTakingTheSession() and goes through reuseSessionView(); otherwise handleFlashTimer() ends
  // the session.
  flashTimer_.start(kParkedSessionSeconds, false, [this] { handleFlashTimer(); });
  cleanUpFlashSessions();
}

void RemoteSessionHandover::cleanUpFlashSessions() {
  auto active = tabs_.active();
  auto tabs = tabs_.tabs();
  for (auto& tab : tabs) {
    if (!isRemoteTarget(*tab)) continue;
    giveUpRemoteTab(*tab);
    // The active tab is given up like the others but keeps its page view: stopFlashSession() has
    // just made it a new one.
    if (tab == active) continue;
    // The session view must not be dropped as if it were a page; it is parked and may be used
    // again.
    if (tab->browser() != theView_) dropPageView(tab->browser());
    view_.initBrowserObjectWithWebViewAndAlwaysReload(*tab, true);
  }
}

void RemoteSessionHandover::handleFlashTimer() {
  flashTimer_.stop();
  // Passing the current view itself always satisfies terminateFlash()'s identity check, whichever
  // tab holds the view.
  if (theView_) terminateFlash(theView_.get());
}

void RemoteSessionHandover::stopFlashSessionImmediately() {
  if (!theView_) return;
  auto active = tabs_.active();
  // The first call ends the session if the active tab shows it. If not, the second ends it
  // wherever it is, parked or in a hidden tab; if the first succeeded, theView_ is empty and the
  // second only stops the timer.
  terminateFlash(active ? active->browser().get() : nullptr);
  handleFlashTimer();
}

void RemoteSessionHandover::terminateFlash(const platform::View* sessionView) {
  flashTimer_.stop();
  if (!sessionView || !theView_) return;
  // The kept page leaves the screen even when the check below finds that the caller's view is not
  // the current session.
  if (auto kept = session()->oldWebView()) kept->removeFromSuperview();
  // Only the current session can be ended: a late report from an earlier view stops here.
  if (sessionView != theView_.get()) return;
  // Moving the pointer out empties theView_ before anything is shut down. A termination callback
  // raised by disconnect() then returns at once instead of ending the session a second time, while
  // `ended` keeps the view alive to the end of this method.
  auto ended = std::move(theView_);
  auto* face = dynamic_cast<RemoteBrowserProtocol*>(ended.get());
  // An overlay still up (the session ended while it connected or reconnected) goes with it.
  removeSessionOverlay(*face);
  dropPageView(face->oldWebView());
  face->setOldWebView(nullptr);
  ended->setHidden(true);
  ended->removeFromSuperview();
  face->disconnect();
  auto tabs = tabs_.tabs();
  // Each tab that still holds the ended view gets a page view at the same frame, so none is left
  // with a dead session.
  for (auto& tab : tabs) {
    if (tab->browser() != ended) continue;
    view_.initBrowserObjectWithWebViewAndAlwaysReload(*tab, true);
    tab->browser()->setFrame(ended->frame());
  }
  // The end of the connection lays the screen out again, which may have put the view back.
  ended->removeFromSuperview();
  // The start time is set by the first drawing start, so a positive value means that the session
  // really ran. Started at 1000 and ended at 1400 gives 400 s, which is above 300 and is reported.
  // The clamp turns a negative length, after the wall clock was set back, into 0.
  if (face->cloudStartTime() > 0) {
    face->setCloudEndTime(platform::Clock::wallSeconds());
    double seconds = std::clamp(face->cloudEndTime() - face->cloudStartTime(), 0.0, kLongestSessionSeconds);
    face->setCloudStartTime(0);
    face->setCloudEndTime(0);
    if (seconds > kRatedSessionSeconds) Nelvora::userDidSignificantEvent(true);
  } else {
    // No drawing ever started, so this end counts as a failed connection: the address is
    // remembered and the user gets an alert.
    if (auto active = tabs_.active()) lastFlashSessionURL_ = active->weburl();
    auto alert = std::make_shared<platform::AlertView>(
        platform::localized("Error connecting to server"),
        platform::localized("Unable to connect to server for remote browsing. There may be a problem with your network "
                            "connection, firewall settings or our servers may be busy. Try a different Port setting in "
                            "Settings->Flash->Port to see if it helps resolve the issue."),
        nullptr, platform::localized("Dismiss"));
    alert->setTag(kSessionErrorAlertTag);
    alert->show();
  }
  // The delegate is cleared only now, after disconnect(), so that the session's last stop()
  // reports nothing here.
  face->setDelegate(nullptr);
  face->stop();
  platform::Application::shared().setIdleTimerDisabled(false);
}

// --- Session callbacks --------------------------------------------------------------------

void RemoteSessionHandover::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string&) {
  // The sender is passed on, not theView_, so that the identity check in terminateFlash() can
  // ignore a connection that is no longer the current one. The reason text is not used.
  if (theView_) terminateFlash(&sender);
}

void RemoteSessionHandover::sessionEnded(VNCView& view) {
  if (theView_) terminateFlash(&view);
}

void RemoteSessionHandover::sessionStarted(VNCView& view) { sessionStartedIn(view); }

void RemoteSessionHandover::sessionStarted(RemoteConnection& sender) { sessionStartedIn(sender); }

void RemoteSessionHandover::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  // Only the framebuffer engine takes images; with another session view, or before it has a
  // connection, the image is dropped.
  auto* framebuffer = dynamic_cast<VNCView*>(theView_.get());
  if (framebuffer && framebuffer->connection()) framebuffer->connection()->updateMovieImage(std::move(image));
}

void RemoteSessionHandover::sessionStartedIn(platform::View& view) {
  auto* started = dynamic_cast<RemoteBrowserProtocol*>(&view);
  if (!started) return;
  // A repeated drawing start must neither cut the measured length nor count a new session.
  if (started->cloudStartTime() == 0) {
    started->setCloudStartTime(platform::Clock::wallSeconds());
    auto& defaults = platform::UserDefaults::standard();
    defaults.setInteger(kSessionCountKey, defaults.integerForKey(kSessionCountKey) + 1);
  }
  // The session has drawn, so the page kept by createSessionView() for the time of connecting is
  // no longer needed.
  if (auto* running = session()) {
    if (auto kept = running->oldWebView()) {
      dropPageView(kept);
      running->setOldWebView(nullptr);
    }
  }
  showConnected(false);
}

void RemoteSessionHandover::showReconnecting() {
  // The overlay is stored in the session, as for a first connection, and stays until
  // showConnected() replaces its text or the session ends.
  if (theView_) flashTransitionOldBrowserStartFlashExistingSessionResume(theView_->frame(), nullptr, true, false, true);
}

void RemoteSessionHandover::addNewTargetPage(const platform::Dictionary& userInfo) {
  auto page = browserLocationIn(userInfo);
  if (!page || page->tabId == "0") return;
  const std::string& id = page->tabId;
  const std::string address = pageAddress(page->address);
  auto* running = session();
  // A blocked window already exists on the server, so it is closed there and not merely left
  // without a tab. Without a session there is nothing to close, and no message is shown.
  if (view_.popupBlocker() <= kPopupBlockerOn) {
    if (!running) return;
    view_.showMessage(platform::localized(
        "Popup from website blocked. You can turn popup block off in\r\nSettings->Browser->Popup blocker"));
    running->sendCloseTab(id);
    return;
  }
  // Outside the tab view no new tab is opened: the session activates the window and so shows it in
  // the current tab.
  if (view_.activemode() != kViewModeTabs) {
    view_.showMessage(platform::localized(
        "Website opened popup. To open popup in new tab, you must be in Tab View. Go to Settings->Tabs."));
    if (running) running->sendActivateTab(id);
    return;
  }
  auto active = tabs_.active();
  auto* content = active ? dynamic_cast<platform::WebView*>(active->browser().get()) : nullptr;
  view_.targetLoadRequestUrlTarget(content, address, kFlashTargetPrefix + id);
  // Works on the active tab, so it has to follow the request that opens the window's tab.
  switchFlashSessionTab();
  view_.showMessage(platform::localized(
      "Popup from website opening in new tab. You can block popups in \r\nSettings->Browser->Popup blocker"));
}

void RemoteSessionHandover::updateTargetPage(const platform::Dictionary& userInfo) {
  auto page = browserLocationIn(userInfo);
  // A report without both an address and a title has nothing to record.
  if (!page) return;
  const std::string address = pageAddress(page->address);
  const std::string target = kFlashTargetPrefix + page->tabId;
  auto tabs = tabs_.tabs();
  for (auto& tab : tabs) {
    // A tab without a target never matches, as an empty optional is unequal to any string. For
    // window 7 the tabs named "flashtarget7" get the new address and title.
    if (tab->target() == target) tab->updateLocationWithUrlAndTitle(address, page->title);
  }
}

void RemoteSessionHandover::switchFlashSessionTab() {
  auto active = tabTakingTheSession();
  if (!active) return;
  // Taken before the redraw and the loop below, which may move or clear the active tab's browser.
  platform::Rect frame = active->browser() ? active->browser()->frame() : platform::Rect();
  view_.redrawActiveMode();
  if (theView_) {
    auto tabs = tabs_.tabs();
    for (auto& tab : tabs) {
      // The tab that held the session gets a page of its own. Other window tabs give up their page
      // views, since their content comes from the one session view once they are active.
      if (tab->browser() == theView_) {
        takeSessionViewFromTab(*tab);
      } else if (tab->target() && tab->target()->starts_with(kFlashTargetPrefix) && tab->browser()) {
        dropPageView(tab->browser());
        tab->setBrowser(nullptr);
      }
    }
    theView_->setFrame(frame);
    session()->enterForeground();
    // Set only after the loop, which clears the browser of the active tab too when that is a
    // window tab.
    active->setBrowser(theView_);
    view_.showGamingKeyboard();
  }
  if (auto* running = session()) {
    running->setBrowserObject(active);
    // Removing the prefix leaves the server's id: "flashtarget7" becomes "7".
    std::string id = active->target().value_or("");
    for (auto at = id.find(kFlashTargetPrefix); at != std::string::npos; at = id.find(kFlashTargetPrefix)) {
      id.erase(at, std::string(kFlashTargetPrefix).size());
    }
    running->sendActivateTab(id);
  }
  view_.redrawCurrentView();
}

// Two separate steps: the session is parked if no other window tab needs it, and then the tab's
// own window is closed on the server. Tabs without a part in the session are left alone.
void RemoteSessionHandover::leaveSessionOfDeletedTab(const std::shared_ptr<BrowserObject>& tab) {
  bool remote = tab->target() && tab->target()->starts_with(kFlashTargetPrefix);
  if (!theView_ || !(tab->isFlashMode() || remote)) return;
  bool otherRemote = std::any_of(tabs_.tabs().begin(), tabs_.tabs().end(), [&](const auto& other) {
    return other != tab && other->target() && other->target()->starts_with(kFlashTargetPrefix);
  });
  if (!otherRemote) {
    // A visible tab goes through the full switch with its overlay; a hidden one is parked without
    // it, as nothing on screen changes.
    if (tab == tabs_.active()) {
      stopFlashSession();
    } else {
      parkHiddenSession(*tab);
    }
  }
  // The target is read again because parking may have renamed it through cleanUpFlashSessions(),
  // which also sent the close; the window is then not closed twice.
  if (!theView_ || !tab->target() || !tab->target()->starts_with(kFlashTargetPrefix)) return;
  std::string id = tab->target()->substr(std::string(kFlashTargetPrefix).size());
  // Window 0 is not closed but emptied, so the session stays usable.
  if (id == "0") {
    session()->gotoLocation(std::string(kBlankPage));
  } else {
    session()->sendCloseTab(id);
  }
}

void RemoteSessionHandover::parkHiddenSession(const BrowserObject& tab) {
  // Parks like stopFlashSession(), but makes no page view for the tab, which is being deleted, and
  // shows no overlay. The caller has checked theView_.
  lastFlashSessionURL_ = tab.weburl();
  session()->enterBackground();
  session()->gotoLocation(std::string(kBlankPage));
  theView_->removeFromSuperview();
  theView_->setHidden(true);
  // The same limit as for a visible session: unless a tab takes the view in time,
  // handleFlashTimer() ends it.
  flashTimer_.start(kParkedSessionSeconds, false, [this] { handleFlashTimer(); });
  cleanUpFlashSessions();
}

void RemoteSessionHandover::closeTab(const std::string& tabId) {
  // Without a session there is no window on the server, and the call does nothing.
  if (auto* running = session()) running->sendCloseTab(tabId);
}

}  // namespace tandor
