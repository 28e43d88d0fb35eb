#pragma once
// A remote session with a rendering server, as a view: it asks the web service for the session
// profile, connects, sends the header and every client message through its transport (the
// socket pair, the packet reader and the one write buffer), acts on the server's interleaved
// packets (video to the decoder, sound to the player, commands, relay data and DNS queries),
// shows the decoded pictures in its stream view, keeps itself alive with pings, watches the
// user's inactivity, and ends once with one reason.
//
// Made with std::make_shared (it needs a shared owner for the decoder and for keeping itself
// alive while its owner lets go of it inside one of its calls). Main thread only: the decoder
// thread reads the decoder's own stream object, never this view.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "session/relay/DnsProxy.h"
#include "session/FileUpload.h"
#include "session/input/GameControls.h"
#include "session/wire/InterleavedPacketReader.h"
#include "session/wire/SessionTransport.h"
#include "session/input/LocalZoom.h"
#include "session/playback/MovieDecoder3.h"
#include "session/service/ProfileRequest.h"
#include "session/relay/ProxyManager.h"
#include "session/input/QMKeyboard.h"
#include "session/ReminderView.h"
#include "session/RemoteConnectionDelegate.h"
#include "session/input/SessionKeys.h"
#include "session/playback/SoundPlayer.h"
#include "session/input/TouchInput.h"
#include "session/decoding/YUVRGBGLView.h"

namespace tandor {

// The reasons with which a session ends.
namespace EndReason {
inline constexpr const char* kConnectionFailed = "Connection failed";
inline constexpr const char* kUnableToConnect = "Unable to connect to server";
inline constexpr const char* kConnectionLost = "Connection to server lost";
inline constexpr const char* kNoByteAfterRetries = "Unable to connect to remote server after retries";
inline constexpr const char* kPacketError = "Packet error";
inline constexpr const char* kInactivityTimeout = "Connection inactivity timeout";
inline constexpr const char* kUserInitiated = "User initiated";
}  // namespace EndReason

class RemoteConnection : public platform::View,
                         public SessionTransportDelegate,
                         public MovieDecoder3Delegate,
                         public platform::AudioSessionDelegate,
                         public ProxyManagerDelegate,
                         public DnsProxyDelegate,
                         public QMKeyboardDelegate,
                         private InterleavedPacketHandler {
 public:
  static constexpr double kConnectionTimeoutSeconds = 30.0;
  static constexpr double kPingIntervalSeconds = 1.0;
  static constexpr double kCountDownSeconds = 120.0;
  static constexpr int kDefaultInactiveTimeout = 600;
  static constexpr int kMaxInactiveTimeout = 7200;
  // Server messages ("mg") shown at once; more that come while these are up are dropped.
  static constexpr std::size_t kMaxServerMessages = 3;

  explicit RemoteConnection(platform::Rect frame);
  ~RemoteConnection() override;

  // Not owned.
  virtual void setDelegate(RemoteConnectionDelegate* delegate) { delegate_ = delegate; }
  RemoteConnectionDelegate* delegate() const { return delegate_; }

  // The session request; its reply starts the connection.
  void connect();
  // Sends the header and opens the connection to the profile's host "h".
  void start(const platform::Dictionary& profile);
  bool openConnectionReturningError();

  // Appends to the write buffer and writes what the socket takes.
  void writeBytes(std::span<const std::uint8_t> bytes);
  void writeData(const platform::Data& bytes) { writeBytes(bytes); }
  // Appends without writing.
  void pushBytes(std::span<const std::uint8_t> bytes);
  // Queues a text command; answers false (and drops it) while no connection exists.
  bool sendCommand(const std::string& text, bool defer = false);

  // Ends the session once; later calls do nothing.
  void terminateConnection(const std::string& reason);
  virtual void startedDrawing(RemoteConnection& sender);

  // Timers and the inactivity reminder.
  virtual void resetInterationTimer();
  void startReminder();
  void addConnectingView();
  void removeConnectingView();

  // Display, resize, clipboard and uploads.
  void videoActive();
  void resize();
  void sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  void sendOrientation(std::uint32_t value);
  static std::string getMovieProfile();
  void sendClipboard();
  void sendUploadStart();
  void uploadFile();
  void sendUploadEnd();
  void imageUploadStart();
  void uploadImage();
  void imageUploadEnd();
  void fixScrollIfNeeded();

  virtual void enterBackground();
  virtual void enterForeground();

  // The document that "fn" uploads, relative to the Documents folder (none by default).
  void setFileToEdit(const std::string& relativePath) { fileToEdit_ = relativePath; }

  // MoviePlayerDisplayProtocol3 (the decoder's side).
  std::shared_ptr<YUVRGBGLView> getGLView() override;

  void endInterruptionWithFlags(std::uint32_t flags) override;

  // Relay reports.
  void connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager& manager, const std::string& uniqueId,
                                                             const std::string& address, int port) override;
  void connectionConnectionFailedWithUniqueId(ProxyManager& manager, const std::string& uniqueId) override;
  void connectionClosedWithUniqueId(ProxyManager& manager, const std::string& uniqueId) override;
  void connectionHasData(ProxyManager& manager) override;
  void connectionFlushDataWithLengthForUniqueId(ProxyManager& manager, const std::uint8_t* bytes, std::size_t length,
                                                const std::string& uniqueId) override;
  void receivedDataFromDnsServerWithSourcePortAndData(DnsProxy& proxy, int sourcePort,
                                                      const std::vector<std::uint8_t>& datagram) override;

  // State, for the owner and for tests.
  // The session has ended (set once, never cleared: a session view serves one session).
  bool isTerminating() const { return transport_.hasEnded(); }
  bool hasFirstDraw() const { return firstDraw_; }
  bool isInConnection() const { return bInConnection_; }
  const std::string& host() const { return host_; }
  int inactiveTimeout() const { return inactiveTimeout_; }
  double scaleFactor() const { return scaleFactor_; }
  std::size_t pendingWriteBytes() const { return transport_.pendingBytes(); }
  const std::shared_ptr<YUVRGBGLView>& streamView() const { return streamView_; }
  // The picture shown last when the stream view went (at the end of the session); empty when
  // none was shown.
  const platform::RGBAImage& lastPicture() const { return lastPicture_; }
  const std::shared_ptr<MovieDecoder3>& movieDecoder() const { return movieDecoder_; }
  SoundPlayer* soundPlayer() const { return soundPlayer_.get(); }
  ProxyManager* proxyManager() const { return proxyManager_.get(); }
  DnsProxy* dnsProxyManager() const { return dnsProxyManager_.get(); }
  const std::shared_ptr<ReminderView>& reminderView() const { return reminderView_; }
  platform::ImageView* mouseView() const { return touchInput_->mouseView(); }
  bool hasCountDownTimer() const { return countDownTimer_.isActive(); }
  const std::optional<std::string>& clipboardString() const { return clipboardString_; }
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
  TouchInput& touchInput() { return *touchInput_; }
  LocalZoom& localZoom() { return *localZoom_; }
  GameControls& gameControls() { return *gameControls_; }
  void setMouseMode(int mode) { touchInput_->setMouseMode(mode); }
  int mouseMode() const { return touchInput_->mouseMode(); }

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

  // The inactivity limit for a `QuilmInactive` value (absent: the default), in whole seconds.
  static int inactiveTimeoutFor(const std::optional<platform::Value>& setting);
  // The session port for a `QuilmPortValue` value.
  static int portFor(const std::optional<platform::Value>& setting);
  // The port a session connects to: the one the stored `QuilmPortValue` names, unless the
  // environment variable TANDOR_SESSION_PORT holds a port number (a test's server listens on a
  // free port of its own, so that two test runs at once never compete for one).
  static int sessionPort();

 protected:
  // Keyboard commands of the server ("sk", "hk"), also posted as "showKeyboard", "hideKeyboard".
  virtual void showKeyboard();
  virtual void hideKeyboard();
  // The height at the bottom of the view that the key toolbar and keyboard cover (0 without).
  virtual double keyboardCoveredHeight() const;

 private:
  // InterleavedPacketHandler.
  void drawStartReceived() override;
  void audioReceived(std::span<const std::uint8_t> piece) override;
  void commandReceived(const std::string& text) override;
  void videoReceived(std::span<const std::uint8_t> piece) override;
  void proxyDataReceived(std::uint32_t connectionId, std::span<const std::uint8_t> piece) override;
  void dnsRequestReceived(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) override;

  // SessionTransportDelegate.
  std::shared_ptr<void> keepAliveWhileHandling() override { return weak_from_this().lock(); }
  void transportHasBytes() override;
  void transportPacketError() override;
  void transportEnded() override;
  void transportOverfull() override;
  void transportDrained() override;
  std::optional<std::vector<std::uint8_t>> transportSpareMessage() override;

  void connectionHasTerminated();
  void stopDecoder();
  void destroyStreamView();
  void handlePingTimer();
  void connectionTimeout();
  void inactivityTimeout();
  void disconnectForInactivity();
  void setGestureRecognizersEnabled(bool enabled);
  void playReminderBeep();
  void createMovieDecoder();
  void createSoundPlayer();
  void showServerMessage(const std::string& text);
  void continueUpload(FileUpload& upload, std::uint8_t chunkType, const char* progressFormat);
  void startTimer(platform::TimerHandle& timer, double seconds, bool repeats, void (RemoteConnection::*action)());
  void stopSessionTimers();

  RemoteConnectionDelegate* delegate_ = nullptr;
  bool firstDraw_ = false;
  bool bInConnection_ = false;

  std::string host_;
  platform::Dictionary profileData_;
  std::unique_ptr<ProfileRequest> profileRequest_;
  SessionTransport transport_{*this, *this};

  std::shared_ptr<MovieDecoder3> movieDecoder_;
  std::unique_ptr<SoundPlayer> soundPlayer_;
  std::unique_ptr<ProxyManager> proxyManager_;
  std::unique_ptr<DnsProxy> dnsProxyManager_;
  double scaleFactor_ = 2.0;

  // Timers and the reminder.
  platform::TimerHandle connectionTimer_;
  platform::TimerHandle pingTimer_;
  platform::TimerHandle interationTimer_;
  platform::TimerHandle countDownTimer_;
  int inactiveTimeout_ = kDefaultInactiveTimeout;
  std::shared_ptr<ReminderView> reminderView_;

  // Display.
  std::shared_ptr<YUVRGBGLView> streamView_;
  platform::RGBAImage lastPicture_;
  platform::Size streamDimensions_;
  int movieWidth_ = 0;
  int movieHeight_ = 0;
  bool bOfficialStart_ = false;
  std::optional<std::string> clipboardString_;

  // Uploads.
  std::string fileToEdit_;
  FileUpload documentUpload_;
  FileUpload imageUpload_;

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
