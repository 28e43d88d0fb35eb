#pragma once
// The framebuffer engine's session view: it builds the picture and touch views, asks the web
// service for a session profile (20 s), opens the session with its transport RFBConnection by
// writing this engine's session header, waits 20 s for the server to draw, reopens the
// connection once when a drawing server goes quiet, ends the session after 600 s without input
// and a 30 s reminder, and tells its delegate when the session starts, when it is reopening and
// reopened, when its first picture is shown and when it ends (without the reason). Typed text
// goes to the event filter.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/ui/KeyInput.h"
#include "platform/ui/View.h"
#include "session/VNCViewDelegate.h"
#include "session/framebuffer/RFBConnection.h"
#include "session/framebuffer/RFBViewProtocol.h"

namespace tandor {

class ProfileRequest;
class VNCContentView;
class VNCScrollerView;

namespace RFBEndReason {
inline constexpr const char* kUnableToConnectRemote = "Unable to connect to remote server";
inline constexpr const char* kInactivityTimeout = "Inactivity timeout";
}  // namespace RFBEndReason

inline constexpr const char* kFlashModeReminderText = "Please touch anywhere if you are still using flash mode.";

class VNCView : public platform::View, public RFBViewProtocol, public RFBConnectionDelegate, public platform::KeyInput {
 public:
  static constexpr double kProfileTimeout = 20.0;
  // How long each new session waits for its profile: kProfileTimeout unless the program was told
  // to wait longer (a run under a tool that slows it).
  static void setProfileTimeout(double seconds) { profileTimeout_ = seconds; }
  static constexpr double kConnectionTimeout = 20.0;
  static constexpr double kInactivityLimit = 600.0;
  static constexpr double kReminderCountdown = 30.0;
  // A connection whose server went quiet is released and a new one opened this much later.
  static constexpr double kResumeDelay = 5.0;
  static constexpr double kMaxRemotePixels = RFBConnection::kMaxRemotePixels;

  // `browserMode`: a browser tab, whose scroller may scroll.
  explicit VNCView(platform::Rect frame, bool browserMode = false);
  ~VNCView() override;

  // Not owned; the delegate clears itself before it goes.
  void setDelegate(VNCViewDelegate* delegate) { delegate_ = delegate; }
  VNCViewDelegate* delegate() const { return delegate_; }
  RFBConnection* connection() const { return connection_.get(); }
  // Links a connection (its event filter goes to the scroller) or unlinks it (nullptr).
  void setConnection(std::shared_ptr<RFBConnection> connection);
  VNCContentView* getContentView() const { return screenView_.get(); }
  VNCScrollerView* getScrollerView() const { return scroller_.get(); }
  bool browserMode() const { return browserMode_; }
  // Why the session ended, once it has: the first reason given ("" for the user's own end;
  // nullopt when the connection was released before it ended).
  const std::optional<std::string>& endReason() const { return endReason_; }
  bool hasEnded() const { return ended_; }
  // From a silent server's connection until the reopened one draws.
  bool isResuming() const { return resuming_; }
  const platform::View& reminderView() const { return *reminderView_; }

  void startFlashConnection();
  // Opens the session with the profile's entries.
  void startVNCConnection(const platform::Dictionary& reply);
  // Lays the view out again and sends the new size (divided by the zoom) to the server.
  void resizeFrame(platform::Rect frame);
  // The user ends the session.
  void disconnect();
  // Tears the view down: timers, the request, the connection, the picture and touch views.
  virtual void stop();
  void enterBackground();
  void enterForeground();
  void resetInterationTimer();
  void sendESCKey();
  void sendTabKey();

  void setRemoteDisplaySize(double width, double height) override;
  void displayFromBuffer(const platform::Rect& rect) override;
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override;

  void startedDrawing(RFBConnection& connection) override;
  void serverWentSilent(RFBConnection& connection) override;
  void connectionHasTerminatedWithReason(RFBConnection& connection, const std::optional<std::string>& reason) override;
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override;

  bool hasText() const override { return false; }
  void insertText(const std::string& text) override;
  // Typed as character 127 (DEL), which the keysym table makes Backspace.
  void deleteBackward() override;
  bool canBecomeFirstResponder() const override { return true; }

 protected:
  // The end of the session, whatever its reason: the first one is kept and the delegate hears
  // sessionEnded; later ends (the browser's own disconnect in answer) change nothing.
  void reportEnd(const std::optional<std::string>& reason);

 private:
  void startReminder();
  // Tells the connection the size in pixels at which the picture is shown on the screen.
  void tellPictureSize();
  void inactivityTimeout();
  void connectionTimeout();
  void endConnection(const std::string& reason);
  void resumeConnection();

  VNCViewDelegate* delegate_ = nullptr;
  std::shared_ptr<RFBConnection> connection_;
  std::unique_ptr<ProfileRequest> profileConnection_;
  EventFilter* filter_ = nullptr;
  std::shared_ptr<VNCScrollerView> scroller_;
  std::shared_ptr<VNCContentView> screenView_;
  std::shared_ptr<platform::View> contentOuterView_;
  std::shared_ptr<platform::View> reminderView_;
  platform::Size vncScreenSize_;
  bool isFirstDisplay_ = false;
  bool ended_ = false;
  bool resuming_ = false;
  // The profile the session was opened with: a reopening uses it again.
  platform::Dictionary reply_;
  std::optional<std::string> endReason_;
  bool browserMode_;
  platform::TimerHandle countDownTimer_, interationTimer_, connectionTimer_, resumeTimer_;
  static inline double profileTimeout_ = kProfileTimeout;
};

}  // namespace tandor
