#pragma once
// The remote session in the browser's tabs: one session view (`theView`) at a time, started in
// the active tab in place of its page, covered by an overlay while it connects, parked when the
// user leaves it and ended 30 s later, moved between the tabs that show the server's windows,
// and ended for good (with an alert when it never drew). It is the session view's delegate; it
// leaves the view work to the screen's views through SessionHandoverView.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/tabs/TabsModel.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/ui/Geometry.h"
#include "session/RemoteBrowserProtocol.h"
#include "session/RemoteConnectionDelegate.h"
#include "session/framebuffer/UpdateMovieImageProtocol.h"

namespace platform {
class View;
class WebView;
class Label;
}  // namespace platform

namespace tandor {

// The window name of the tab that shows the session and the prefix of the tabs opened for the
// server's windows, the name a given-up remote tab takes instead, how long a parked session
// lives, and the alert of a session that never drew.
inline constexpr const char* kFlashTargetPrefix = "flashtarget";
inline constexpr const char* kFlashSessionTarget = "flashtarget0";
inline constexpr const char* kOldTargetPrefix = "oldt";
inline constexpr double kParkedSessionSeconds = 30.0;
inline constexpr int kSessionErrorAlertTag = 10000;

// The view work that the hand-over leaves to the screen's views, and what those views know.
class SessionHandoverView {
 public:
  virtual ~SessionHandoverView() = default;
  // The screen's view: the session view and its overlay show in it.
  virtual platform::View* screenView() = 0;
  // Gives `tab` a new local page in the screen, loading its address.
  virtual void initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject& tab, bool alwaysReload) = 0;
  // Lays the screen out again in its current mode.
  virtual void redrawActiveMode() = 0;
  // Lays the pages out again after the active tab changed.
  virtual void redrawCurrentView() = 0;
  // The screen's view mode (Tabs, Full, Split).
  virtual int activemode() const = 0;
  // Closes the find bar if it shows.
  virtual void closeFindBar() = 0;
  // The session's key bar and game keys, for the tab that shows the session.
  virtual void showGamingKeyboard() = 0;
  // A new session starts in the touch mouse mode: the mode toggle shows it.
  virtual void showTouchMouseMode() = 0;
  // The banner strip stops while a session shows.
  virtual void deactivateAds() = 0;
  // The pop-up setting: 0 blocks the server's new windows.
  virtual int popupBlocker() const = 0;
  // A short message at the top of the screen.
  virtual void showMessage(const std::string& text) = 0;
  // Loads `url` in the tab named `target`, or in a new tab of that name.
  virtual bool targetLoadRequestUrlTarget(platform::WebView* webView, const std::string& url,
                                          const std::string& target) = 0;
};

class RemoteSessionHandover : public RemoteConnectionDelegate,
                              public UpdateMovieImageProtocol,
                              public std::enable_shared_from_this<RemoteSessionHandover> {
 public:
  // Makes the session view for a frame; by default the engine chosen in the settings.
  using SessionViewFactory = std::function<std::shared_ptr<platform::View>(platform::Rect frame)>;
  static std::shared_ptr<platform::View> makeSessionView(platform::Rect frame);

  // `tabs` and `view` outlive the hand-over.
  RemoteSessionHandover(TabsModel& tabs, SessionHandoverView& view, SessionViewFactory makeView = makeSessionView);
  ~RemoteSessionHandover() override;
  RemoteSessionHandover(const RemoteSessionHandover&) = delete;
  RemoteSessionHandover& operator=(const RemoteSessionHandover&) = delete;

  // Listens for the requests to end the session at once and for the server's windows.
  void registerObservers();

  // Starting: the session view takes the active tab's place (a parked one is reused).
  void startFlashSession();
  void flashTransitionOldBrowserStartFlashExistingSessionResume(platform::Rect rect,
                                                                const std::shared_ptr<platform::View>& oldBrowser,
                                                                bool startFlash, bool existingSession, bool resume);
  void showConnected(bool resumed);

  // Parking and ending.
  void stopFlashSession();
  void cleanUpFlashSessions();
  void handleFlashTimer();
  void stopFlashSessionImmediately();
  // Ends the session that `view` shows; any other view only stops the park timer.
  void terminateFlash(const platform::View* view);

  // The session view's reports.
  void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) override;
  void sessionStarted(RemoteConnection& sender) override;
  // Either engine's view reopening the connection to a server gone quiet, and reopened.
  void sessionResuming(RemoteConnection&) override { showReconnecting(); }
  void sessionResumed(RemoteConnection&) override { showConnected(true); }
  void sessionResuming(VNCView&) override { showReconnecting(); }
  void sessionResumed(VNCView&) override { showConnected(true); }
  // The framebuffer engine's view reports its drawing start and its end without a reason, and
  // its decoder's pictures come through here to its connection.
  void sessionStarted(VNCView& view) override;
  void sessionEnded(VNCView& view) override;
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override { return weak_from_this(); }
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;

  // The server's windows as tabs.
  void addNewTargetPage(const platform::Dictionary& userInfo);
  void updateTargetPage(const platform::Dictionary& userInfo);
  void switchFlashSessionTab();
  void closeTab(const std::string& tabId);
  // A tab is being deleted: parks the session when it was the last remote tab, else closes its
  // window on the server.
  void leaveSessionOfDeletedTab(const std::shared_ptr<BrowserObject>& tab);

  const std::shared_ptr<platform::View>& theView() const { return theView_; }
  RemoteBrowserProtocol* session() const { return dynamic_cast<RemoteBrowserProtocol*>(theView_.get()); }
  // The session view that the active tab shows, or nullptr.
  RemoteBrowserProtocol* activeTabSession() const;
  const platform::TimerHandle& flashTimer() const { return flashTimer_; }
  // The address the last session left (parked or failed): the plug-in detection leaves it alone.
  const std::optional<std::string>& lastFlashSessionURL() const { return lastFlashSessionURL_; }

  // Takes a page view that no tab shows any more off the screen; it reports to nobody after.
  static void dropPageView(const std::shared_ptr<platform::View>& view);

 private:
  // The active tab, when it is to take the session (it shows none yet); the session's park timer
  // is then stopped.
  std::shared_ptr<BrowserObject> tabTakingTheSession();
  void reuseSessionView(platform::Rect frame, const std::shared_ptr<platform::View>& web);
  void createSessionView(platform::Rect frame, const std::shared_ptr<platform::View>& web);
  // Renames a remote tab "oldt..." and asks the server to close its window (not the session's own).
  void giveUpRemoteTab(BrowserObject& tab);
  // Gives the tab that shows the session view a reloading local web view in its place.
  void takeSessionViewFromTab(BrowserObject& tab);
  void showTransitionOverlayAgain(const std::string& text, double seconds,
                                  const std::shared_ptr<platform::Label>& label,
                                  const std::shared_ptr<platform::View>& dim,
                                  const std::shared_ptr<platform::View>& indicator);
  bool sessionShownInActiveView() const;
  void sessionStartedIn(platform::View& view);
  void showReconnecting();
  // Parks the session of a tab that is not shown, leaving the shown tabs as they are.
  void parkHiddenSession(const BrowserObject& tab);
  // An animation's completion that runs `work` only while the hand-over still exists.
  std::function<void(bool)> whileAlive(std::function<void()> work);

  TabsModel& tabs_;
  SessionHandoverView& view_;
  SessionViewFactory makeView_;
  std::shared_ptr<platform::View> theView_;
  platform::TimerHandle flashTimer_;
  std::optional<std::string> lastFlashSessionURL_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace tandor
