#pragma once
// A remote session with a rendering server, as a view: it shows the decoded pictures in its
// stream view, turns the user's keys, touches and gestures into the session's messages, shows
// the inactivity reminder, the server's messages and the progress of the session, and keeps the
// owner (the browser screen) informed. The session itself (the protocol, the transport, the
// timers, the relays and the uploads) is a RemoteSession, which this view owns and which knows
// no view; the session's operations on this view forward to it.
//
// Made with std::make_shared (it needs a shared owner for the decoder and for keeping itself
// alive while its owner lets go of it inside one of its calls). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "session/ReminderView.h"
#include "session/RemoteConnectionDelegate.h"
#include "session/RemoteSession.h"
#include "session/decoding/YUVRGBGLView.h"
#include "session/input/GameControls.h"
#include "session/input/LocalZoom.h"
#include "session/input/QMKeyboard.h"
#include "session/input/SessionKeys.h"
#include "session/input/TouchInput.h"

namespace tandor {

class RemoteConnection : public platform::View,
                         public MovieDecoder3Delegate,
                         public QMKeyboardDelegate,
                         public platform::DesktopWheelInput,
                         private RemoteSessionListener {
 public:
  // Server messages ("mg") shown at once; more that come while these are up are dropped.
  static constexpr std::size_t kMaxServerMessages = 3;

  explicit RemoteConnection(platform::Rect frame);
  ~RemoteConnection() override;

  // Not owned.
  virtual void setDelegate(RemoteConnectionDelegate* delegate) { delegate_ = delegate; }
  RemoteConnectionDelegate* delegate() const { return delegate_; }

  // The session this view shows.
  RemoteSession& session() { return *session_; }
  const RemoteSession& session() const { return *session_; }

  void connect() { session_->connect(); }
  void start(const platform::Dictionary& profile) { session_->start(profile); }
  bool openConnectionReturningError() { return session_->openConnectionReturningError(); }
  void writeBytes(std::span<const std::uint8_t> bytes) { session_->writeBytes(bytes); }
  void writeData(const platform::Data& bytes) { session_->writeData(bytes); }
  void pushBytes(std::span<const std::uint8_t> bytes) { session_->pushBytes(bytes); }
  bool sendCommand(const std::string& text, bool defer = false) { return session_->sendCommand(text, defer); }
  void terminateConnection(const std::string& reason) { session_->terminateConnection(reason); }
  virtual void startedDrawing(RemoteConnection& sender);
  // A server command that the session does not handle itself, after the owner has heard of it:
  // the browser's session view acts on it here, so no owner hands it back. Nothing by default.
  virtual void commandReceivedFromServer(RemoteConnection& /*sender*/, const ServerCommand& /*command*/) {}

  // Timers and the inactivity reminder.
  virtual void resetInterationTimer() { session_->resetInterationTimer(); }
  void startReminder() { session_->startReminder(); }
  void addConnectingView();
  void removeConnectingView();

  // Display, resize, clipboard and uploads.
  void videoActive();
  void resize();
  void sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    session_->sendResizeWithXAndYAndWidthAndHeight(x, y, width, height);
  }
  void sendOrientation(std::uint32_t value) { session_->sendOrientation(value); }
  static std::string getMovieProfile() { return RemoteSession::getMovieProfile(); }
  void sendClipboard() { session_->sendClipboard(); }
  void sendUploadStart() { session_->sendUploadStart(); }
  void uploadFile() { session_->uploadFile(); }
  void sendUploadEnd() { session_->sendUploadEnd(); }
  void imageUploadStart() { session_->imageUploadStart(); }
  void uploadImage() { session_->uploadImage(); }
  void imageUploadEnd() { session_->imageUploadEnd(); }
  void fixScrollIfNeeded();

  virtual void enterBackground() { session_->enterBackground(); }
  virtual void enterForeground() { sendClipboard(); }

  void setFileToEdit(const std::string& relativePath) { session_->setFileToEdit(relativePath); }

  // MoviePlayerDisplayProtocol3 (the decoder's side).
  std::shared_ptr<YUVRGBGLView> getGLView() override;

  void endInterruptionWithFlags(std::uint32_t flags) { session_->endInterruptionWithFlags(flags); }

  // State, for the owner and for tests.
  bool isTerminating() const { return session_->isTerminating(); }
  bool hasFirstDraw() const { return session_->hasFirstDraw(); }
  bool isInConnection() const { return session_->isInConnection(); }
  const std::string& host() const { return session_->host(); }
  int inactiveTimeout() const { return session_->inactiveTimeout(); }
  double scaleFactor() const { return scaleFactor_; }
  std::size_t pendingWriteBytes() const { return session_->pendingWriteBytes(); }
  const std::shared_ptr<YUVRGBGLView>& streamView() const { return streamView_; }
  // The picture shown last when the stream view went (at the end of the session), made when
  // first asked for; empty when none was shown.
  const platform::RGBAImage& lastPicture() const;
  const std::shared_ptr<MovieDecoder3>& movieDecoder() const { return session_->movieDecoder(); }
  SoundPlayer* soundPlayer() const { return session_->soundPlayer(); }
  ProxyManager* proxyManager() const { return session_->proxyManager(); }
  DnsProxy* dnsProxyManager() const { return session_->dnsProxyManager(); }
  const std::shared_ptr<ReminderView>& reminderView() const { return reminderView_; }
  platform::ImageView* mouseView() const { return touchInput_->mouseView(); }
  bool hasCountDownTimer() const { return session_->hasCountDownTimer(); }
  const std::optional<std::string>& clipboardString() const { return session_->clipboardString(); }
  double nativeZoom() const { return localZoom_->nativeZoom(); }
  void setNativeZoom(double zoom) { localZoom_->setNativeZoom(zoom); }
  double nativeScrollX() const { return localZoom_->nativeScrollX(); }
  double nativeScrollY() const { return localZoom_->nativeScrollY(); }
  void setNativeScroll(double x, double y) { localZoom_->setNativeScroll(x, y); }

  // Input: keys, the keyboard view and its toolbar, touches and gestures, local zoom and
  // scrolling, game controls. Made with the view, living as long as it.
  SessionKeys& keys() { return *keys_; }
  QMKeyboard& qmKeyboard() { return *qmKeyboard_; }
  platform::Toolbar& keyboardToolbar() { return *keyboardToolbar_; }
  GameControls& gameControls() { return *gameControls_; }
  void setMouseMode(int mode) { touchInput_->setMouseMode(mode); }
  int mouseMode() const { return touchInput_->mouseMode(); }
  // The desktop's wheel scrolls the remote page, in every input mode (see TouchInput::wheel).
  void wheel(platform::Point, double dx, double dy) override { touchInput_->wheel(dx, dy); }

  // The session view's touches go to the touch input.
  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesEnded(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesCancelled(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;

  // QMKeyboardDelegate.
  void editingStarted(QMKeyboard& keyboard) override;
  void editingEnded(QMKeyboard& keyboard) override;
  void textInsertedWithText(QMKeyboard& keyboard, const std::string& text) override;
  void deleteKeyPressed(QMKeyboard& keyboard) override;
  void arrowKeyPressedWithDirection(QMKeyboard& keyboard, int direction) override;
  void desktopKeyPressed(QMKeyboard& keyboard, std::uint32_t character) override;

 protected:
  // Keyboard commands of the server ("sk", "hk"), also posted as "showKeyboard", "hideKeyboard".
  virtual void showKeyboard();
  virtual void hideKeyboard();
  // The height at the bottom of the view that the key toolbar and keyboard cover (0 without).
  virtual double keyboardCoveredHeight() const;

 private:
  // RemoteSessionListener.
  std::shared_ptr<void> keepAliveWhileHandling() override { return weak_from_this().lock(); }
  std::weak_ptr<MovieDecoder3Delegate> pictureDisplay() override;
  void sessionDrawStarted() override;
  void sessionCommandReceived(const ServerCommand& command) override;
  void sessionShowKeyboard() override { showKeyboard(); }
  void sessionHideKeyboard() override { hideKeyboard(); }
  void sessionServerMessage(const std::string& text) override;
  void sessionShowsMessage(const std::string& text) override;
  void sessionHidesMessage() override;
  void sessionReminderStarted() override;
  void sessionReminderCancelled() override;
  void sessionResuming() override;
  void sessionResumed() override;
  void sessionImageUploaded() override;
  void sessionEnding() override;
  void sessionEnded(const std::string& reason) override;
  void sessionEndedForInactivity() override;

  void destroyStreamView();
  // Tells the delegate, the first time only, that the stream view has drawn a picture.
  void tellFirstPictureShown();
  void setGestureRecognizersEnabled(bool enabled);
  void playReminderBeep();

  RemoteConnectionDelegate* delegate_ = nullptr;
  // Made first and released last but for the input: every other part reports to it.
  std::unique_ptr<RemoteSession> session_;
  double scaleFactor_ = 2.0;

  // The reminder.
  std::shared_ptr<ReminderView> reminderView_;

  // Display.
  std::shared_ptr<YUVRGBGLView> streamView_;
  YUVRGBGLView::LastPicture lastPictureSource_;
  mutable std::optional<platform::RGBAImage> lastPicture_;
  platform::Size streamDimensions_;
  int movieWidth_ = 0;
  int movieHeight_ = 0;
  bool bOfficialStart_ = false;
  bool firstPictureTold_ = false;

  std::vector<platform::ObserverToken> observers_;
  std::vector<std::weak_ptr<platform::AlertView>> serverMessages_;

  // Input, made last and released first: each part refers to this view.
  class InputHost;
  void createInput();
  void stopInput();
  std::unique_ptr<InputHost> inputHost_;
  std::unique_ptr<SessionKeys> keys_;
  std::unique_ptr<LocalZoom> localZoom_;
  std::unique_ptr<TouchInput> touchInput_;
  std::shared_ptr<platform::Toolbar> keyboardToolbar_;
  std::shared_ptr<QMKeyboard> qmKeyboard_;
  std::unique_ptr<GameControls> gameControls_;
};

}  // namespace tandor
