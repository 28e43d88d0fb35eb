#pragma once
// The newer engine's session with a rendering server, apart from any view: it asks the web
// service for the session profile, connects, sends the header and every client message through
// its transport (the socket pair, the packet reader and the one write buffer), acts on the
// server's interleaved packets (video to the decoder, sound to the player, commands, relay data
// and DNS queries), keeps itself alive with pings, reopens its connection once when a drawing
// server goes quiet, counts the user's inactivity, sends the uploads and the clipboard, and ends
// once with one reason. What the user sees and touches is the view's (RemoteConnection), which
// hears the session through RemoteSessionListener.
//
// Main thread only: the decoder thread reads the decoder's own stream object, never this.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/SharedNotifications.h"
#include "platform/audio/AudioSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/Value.h"
#include "session/FileUpload.h"
#include "session/RemoteSessionListener.h"
#include "session/playback/MovieDecoder3.h"
#include "session/playback/SoundPlayer.h"
#include "session/relay/DnsProxy.h"
#include "session/relay/ProxyManager.h"
#include "session/service/ProfileRequest.h"
#include "session/wire/InterleavedPacketReader.h"
#include "session/wire/ServerSilenceWatch.h"
#include "session/wire/SessionTransport.h"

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

class RemoteSession : public SessionTransportDelegate,
                      public platform::AudioSessionDelegate,
                      public ProxyManagerDelegate,
                      public DnsProxyDelegate,
                      private InterleavedPacketHandler {
 public:
  static constexpr double kConnectionTimeoutSeconds = 30.0;
  static constexpr double kPingIntervalSeconds = 1.0;
  static constexpr double kCountDownSeconds = 120.0;
  static constexpr int kDefaultInactiveTimeout = 600;
  static constexpr int kMaxInactiveTimeout = 7200;
  // A drawing session whose server has gone quiet (ServerSilenceWatch) closes the connection,
  // waits this long and opens it again, once; a silent or failed reopening ends the session.
  static constexpr double kResumeDelaySeconds = 5.0;
  // Shown from the session request until the first picture.
  static constexpr const char* kConnectingMessage = "Processing file for viewing & editing...";

  explicit RemoteSession(RemoteSessionListener& listener);
  ~RemoteSession() override;
  RemoteSession(const RemoteSession&) = delete;
  RemoteSession& operator=(const RemoteSession&) = delete;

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
  // Writes what the buffer holds.
  void write() { transport_.write(); }
  // Queues a text command; answers false (and drops it) while no connection exists.
  bool sendCommand(const std::string& text, bool defer = false);

  // Ends the session once; later calls do nothing.
  void terminateConnection(const std::string& reason);

  // Timers and the inactivity countdown.
  void handlePingTimer();
  void resetInterationTimer();
  void startReminder();

  // Reopens the connection of a session whose server has gone quiet: the old connection, the
  // decoder and the picture go, and start() runs again with the same profile after
  // kResumeDelaySeconds. The view hears sessionResuming, then sessionResumed once the new
  // connection has opened.
  void resumeConnection();

  // The view has shown the first picture.
  void pictureShown();
  // Tells the decoder and the audio player, when they exist, that the user interacts.
  void hasInteraction();

  // Display size, clipboard and uploads.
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
  // The document that "fn" uploads, relative to the Documents folder (none by default).
  void setFileToEdit(const std::string& relativePath) { fileToEdit_ = relativePath; }

  void enterBackground();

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

  // State, for the view and for tests.
  // The session has ended (set once, never cleared: a session serves once).
  bool isTerminating() const { return transport_.hasEnded(); }
  bool hasFirstDraw() const { return firstDraw_; }
  bool isInConnection() const { return bInConnection_; }
  // Between resumeConnection() and the opening of the new connection.
  bool isResuming() const { return bResuming_; }
  bool isWatchingServer() const { return silenceWatch_.isWatching(); }
  bool isOpen() const { return transport_.isOpen(); }
  const std::string& host() const { return host_; }
  const platform::Dictionary& profileData() const { return profileData_; }
  int inactiveTimeout() const { return inactiveTimeout_; }
  std::size_t pendingWriteBytes() const { return transport_.pendingBytes(); }
  const std::shared_ptr<MovieDecoder3>& movieDecoder() const { return movieDecoder_; }
  SoundPlayer* soundPlayer() const { return soundPlayer_.get(); }
  ProxyManager* proxyManager() const { return proxyManager_.get(); }
  DnsProxy* dnsProxyManager() const { return dnsProxyManager_.get(); }
  bool hasCountDownTimer() const { return countDownTimer_.isActive(); }
  const std::optional<std::string>& clipboardString() const { return clipboardString_; }

  // The inactivity limit for a `QuilmInactive` value (absent: the default), in whole seconds.
  static int inactiveTimeoutFor(const std::optional<platform::Value>& setting);
  // The session port for a `QuilmPortValue` value.
  static int portFor(const std::optional<platform::Value>& setting);
  // The port a session connects to: the one the stored `QuilmPortValue` names, unless the
  // environment variable TANDOR_SESSION_PORT holds a port number (a test's server listens on a
  // free port of its own, so that two test runs at once never compete for one).
  static int sessionPort();

 private:
  // InterleavedPacketHandler.
  void drawStartReceived() override;
  void audioReceived(std::span<const std::uint8_t> piece) override;
  void commandReceived(const std::string& text) override;
  void videoReceived(std::span<const std::uint8_t> piece) override;
  void proxyDataReceived(std::uint32_t connectionId, std::span<const std::uint8_t> piece) override;
  void dnsRequestReceived(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) override;

  // SessionTransportDelegate.
  std::shared_ptr<void> keepAliveWhileHandling() override { return listener_.keepAliveWhileHandling(); }
  void transportOpened() override;
  void transportHasBytes() override;
  void transportPacketError() override;
  void transportEnded() override;
  void transportOverfull() override;
  void transportDrained() override;
  std::optional<std::vector<std::uint8_t>> transportSpareMessage() override;

  void connectionHasTerminated();
  void stopDecoder();
  void connectionTimeout();
  void watchServer();
  void serverWentSilent();
  void restartConnection();
  void inactivityTimeout();
  void createMovieDecoder();
  void createSoundPlayer();
  void continueUpload(FileUpload& upload, std::uint8_t chunkType, const char* progressFormat);
  void startTimer(platform::TimerHandle& timer, double seconds, bool repeats, void (RemoteSession::*action)());
  void stopSessionTimers();

  RemoteSessionListener& listener_;
  bool firstDraw_ = false;
  bool bInConnection_ = false;
  bool bResuming_ = false;
  // Reopenings since bytes last arrived.
  int connectTries_ = 0;

  std::string host_;
  platform::Dictionary profileData_;
  std::unique_ptr<ProfileRequest> profileRequest_;
  SessionTransport transport_{*this, *this};

  std::shared_ptr<MovieDecoder3> movieDecoder_;
  std::unique_ptr<SoundPlayer> soundPlayer_;
  std::unique_ptr<ProxyManager> proxyManager_;
  std::unique_ptr<DnsProxy> dnsProxyManager_;

  platform::TimerHandle connectionTimer_;
  platform::TimerHandle pingTimer_;
  platform::TimerHandle interationTimer_;
  platform::TimerHandle countDownTimer_;
  platform::TimerHandle resumeTimer_;
  ServerSilenceWatch silenceWatch_;
  int inactiveTimeout_ = kDefaultInactiveTimeout;

  std::optional<std::string> clipboardString_;
  std::string fileToEdit_;
  FileUpload documentUpload_;
  FileUpload imageUpload_;

  platform::ObserverToken qualityObserver_;
};

}  // namespace tandor
