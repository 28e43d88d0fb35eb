/*
 * Runs one connection to a rendering server from the profile request to a single end. connect()
 * fetches the profile, and start() puts the header first in the transport's queue and opens the
 * host. Incoming packets then arrive through the handler methods, which feed the decoder, the
 * sound player, the relays or the listener, while outgoing messages share the transport's one
 * write buffer. Failures meet in terminateConnection, which acts only until the transport has
 * ended. Calls that may make the owner let go of the session are wrapped in the listener's
 * keep-alive token.
 */
#include "session/RemoteSession.h"

#include <cstdlib>

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Pasteboard.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/DeviceCommand.h"
#include "session/wire/ServerCommand.h"
#include "session/wire/SessionHeader.h"

namespace tandor {

namespace {

// A view of the string's own bytes, not a copy: the text must outlive the span.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An absent parameter gives no value rather than zero, so callers keep the default they have
// already set.
std::optional<double> decoderParameter(const char* name) {
  auto text = CommonUtils::movieDecoderParameters(name);
  if (!text) return std::nullopt;
  return platform::Value(*text).doubleValue();
}

// With the stored value 3, the sound player and the decoder both get buffers of 2.0 seconds.
bool videoModeIsSlow() { return platform::UserDefaults::standard().integerForKey("QuilmVideoMode") == 3; }

// The relay id as the server numbers it: the decimal text read as a 32-bit integer.
std::uint32_t relayIdValue(const std::string& uniqueId) {
  // Reading 64 bits and then narrowing lets signed and unsigned spellings meet: "-1" and
  // "4294967295" both give 4294967295. proxyDataReceived makes the reverse step.
  return static_cast<std::uint32_t>(std::strtoll(uniqueId.c_str(), nullptr, 10));
}

}  // namespace

RemoteSession::RemoteSession(RemoteSessionListener& listener) : listener_(listener) {
  auto& audioSession = platform::AudioSession::shared();
  audioSession.setCategory(platform::AudioSessionCategory::Playback);
  audioSession.setActive(true);
  audioSession.setDelegate(this);

  proxyManager_ = std::make_unique<ProxyManager>();
  proxyManager_->setDelegate(this);

  // The limit is read before the inactivity count is started, which happens here, at construction,
  // and not at connect().
  inactiveTimeout_ = inactiveTimeoutFor(platform::UserDefaults::standard().objectForKey("QuilmInactive"));
  resetInterationTimer();

  // The profile is worked out anew at each quality change. While no connection is open,
  // sendCommand drops the message.
  qualityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kStreamingQualityChangedNotification,
      [this](const platform::Notification&) { sendCommand(DeviceCommand::movieProfile(getMovieProfile())); });
}

// The callers are silenced first: the audio delegate, the quality observer and the timers. The
// transport is ended directly instead of through terminateConnection, which would call the
// listener.
RemoteSession::~RemoteSession() {
  auto& audioSession = platform::AudioSession::shared();
  audioSession.setActive(false);
  audioSession.setDelegate(nullptr);
  qualityObserver_.reset();
  stopSessionTimers();
  transport_.end();
  profileRequest_.reset();
  documentUpload_.finish();
  imageUpload_.finish();
  stopDecoder();
  soundPlayer_.reset();
  // The relays report their closing connections to this session, which is still whole here.
  proxyManager_.reset();
  dnsProxyManager_.reset();
}

// Clamps the setting to 600 to 7200 seconds and drops fractions: 60 gives 600, 900.7 gives 900 and
// 10000 gives 7200.
int RemoteSession::inactiveTimeoutFor(const std::optional<platform::Value>& setting) {
  if (!setting) return kDefaultInactiveTimeout;
  double seconds = setting->doubleValue();
  // Written as a negation so that NaN is caught here as well; it would pass both plain comparisons
  // and reach the cast to int, which is undefined for it.
  if (!(seconds >= kDefaultInactiveTimeout)) return kDefaultInactiveTimeout;
  if (seconds > kMaxInactiveTimeout) return kMaxInactiveTimeout;
  return static_cast<int>(seconds);
}

// An absent setting is not the same as a stored 0: the first gives 80, the second 8081.
int RemoteSession::portFor(const std::optional<platform::Value>& setting) {
  if (!setting) return 80;
  switch (setting->integerValue()) {
    case 0: return 8081;
    case 1: return 80;
    case 2: return 443;
    default: return 40124;
  }
}

int RemoteSession::sessionPort() {
  if (const char* chosen = std::getenv("TANDOR_SESSION_PORT"); chosen && *chosen) {
    char* end = nullptr;
    const long port = std::strtol(chosen, &end, 10);
    // The whole text must be a number in the port range. "8080x" leaves end on the x and "70000"
    // is too large, so both fall back to the stored setting.
    if (*end == '\0' && port > 0 && port <= 65535) return static_cast<int>(port);
  }
  return portFor(platform::UserDefaults::standard().objectForKey("QuilmPortValue"));
}

// ---- The session's road: request, start, connection ----

void RemoteSession::connect() {
  // The flag covers the request and the connection that follows, so a second call meanwhile does
  // nothing. A failed request and transportEnded clear it.
  if (bInConnection_) return;
  bInConnection_ = true;
  firstDraw_ = false;
  listener_.sessionShowsMessage(platform::localized(kConnectingMessage));
  profileRequest_ = std::make_unique<ProfileRequest>();
  profileRequest_->onProfile = [this](const platform::Dictionary& profile) {
    // Handling the reply can lead the view's owner to let go of it, and of this session with it;
    // the token holds them until the handler returns.
    auto keep = listener_.keepAliveWhileHandling();
    start(profile);
  };
  profileRequest_->onFailed = [this](const ProfileFailure& failure) {
    auto keep = listener_.keepAliveWhileHandling();
    platform::logInfo("session request failed: " + failure.message);
    bInConnection_ = false;
    listener_.sessionHidesMessage();
    terminateConnection(EndReason::kConnectionFailed);
  };
  profileRequest_->start();
}

void RemoteSession::start(const platform::Dictionary& profile) {
  // The profile can arrive after the session has ended, and an ended session must not open a
  // connection.
  if (isTerminating()) return;
  // A reopened connection starts with its own header: what was queued meanwhile is dropped.
  if (bResuming_) transport_.close();
  profileData_ = profile;
  auto header = SessionHeader::build(profile);
  // The header goes in front of whatever was queued while the profile was being fetched, as the
  // server has to read it first.
  transport_.prepend(bytesOf(header));
  auto hostValue = profile.find("h");
  // A profile without "h", or with a value that is no string, leaves the host empty.
  host_ = hostValue != profile.end() ? hostValue->second.stringValue().value_or("") : "";
  openConnectionReturningError();
  // The first bytes from the server stop this one-shot timer in transportHasBytes; the ping below
  // repeats until the session's timers are stopped.
  startTimer(connectionTimer_, kConnectionTimeoutSeconds, false, &RemoteSession::connectionTimeout);
  startTimer(pingTimer_, kPingIntervalSeconds, true, &RemoteSession::handlePingTimer);
  // A reopened connection that stays silent ends the session.
  if (bResuming_) watchServer();
}

// The result is true in every case. How the opening went is learned later, from the transport's
// delegate calls.
bool RemoteSession::openConnectionReturningError() {
  transport_.open(host_, sessionPort());
  return true;
}

// Only a reopened connection has work to do here; for a first one the flag is not set.
void RemoteSession::transportOpened() {
  if (!bResuming_) return;
  bResuming_ = false;
  listener_.sessionResumed();
  // The reopening stopped the inactivity count: it starts again with the new connection.
  resetInterationTimer();
}

// Any bytes count as a sign of life: they end the wait for the first byte, feed the silence watch
// and clear the count of reopenings.
void RemoteSession::transportHasBytes() {
  connectionTimer_.stop();
  silenceWatch_.heard();
  connectTries_ = 0;
}

void RemoteSession::transportPacketError() { terminateConnection(EndReason::kPacketError); }

void RemoteSession::transportEnded() {
  // The reason is chosen from firstDraw_ before terminateConnection clears it: a lost connection
  // once a picture has been shown, otherwise a server that could not be reached.
  terminateConnection(firstDraw_ ? EndReason::kConnectionLost : EndReason::kUnableToConnect);
  bInConnection_ = false;
  listener_.sessionHidesMessage();
}

// Reported as a lost connection whether or not a picture was shown, unlike transportEnded.
void RemoteSession::transportOverfull() { terminateConnection(EndReason::kConnectionLost); }

void RemoteSession::pictureShown() {
  firstDraw_ = true;
  listener_.sessionHidesMessage();
  watchServer();
}

// A drawing server streams its video without a pause, until it says that the video stops ("ve").
void RemoteSession::watchServer() {
  // Several paths ask for the watch, so one that is already running is left alone and not started
  // over.
  if (!silenceWatch_.isWatching()) silenceWatch_.start([this] { serverWentSilent(); });
}

// ---- Reading ----

void RemoteSession::drawStartReceived() { listener_.sessionDrawStarted(); }

void RemoteSession::audioReceived(std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  if (!soundPlayer_) createSoundPlayer();
  soundPlayer_->playBufferWithSize(piece.data(), static_cast<std::int32_t>(piece.size()));
}

// Later settings win: 0.5 seconds by default, then the decoder parameter if present, then 2.0 in
// the slow video mode.
void RemoteSession::createSoundPlayer() {
  soundPlayer_ = std::make_unique<SoundPlayer>();
  soundPlayer_->setAudioBufferInSec(0.5);
  if (auto seconds = decoderParameter("AUDIO_BUFFER_SIZE_IN_SECS")) soundPlayer_->setAudioBufferInSec(*seconds);
  if (videoModeIsSlow()) soundPlayer_->setAudioBufferInSec(2.0);
}

void RemoteSession::videoReceived(std::span<const std::uint8_t> piece) {
  // An empty block would tell the decoder that the stream has ended.
  if (piece.empty()) return;
  if (!movieDecoder_) {
    createMovieDecoder();
    // Video that comes back after a stop command needs the watch again, since that command ended
    // it. Before the first picture, pictureShown starts it instead.
    if (firstDraw_) watchServer();
  }
  movieDecoder_->queuePacket(transport_.shareRead(piece));
}

void RemoteSession::createMovieDecoder() {
  movieDecoder_ = std::make_shared<MovieDecoder3>();
  movieDecoder_->setMinFrameBuffer(2);
  movieDecoder_->setBufferTimeInSec(0.5);
  if (auto frames = decoderParameter("MIN_FRAME_BUFFER")) movieDecoder_->setMinFrameBuffer(static_cast<int>(*frames));
  if (auto seconds = decoderParameter("MOVIE_BUFFER_IN_SEC")) movieDecoder_->setBufferTimeInSec(*seconds);
  // Sound may have arrived before video, so a player that already exists gets the same buffer
  // sizes. One made later reads them in createSoundPlayer.
  if (soundPlayer_) {
    if (auto seconds = decoderParameter("AUDIO_BUFFER_SIZE_IN_SECS")) soundPlayer_->setAudioBufferInSec(*seconds);
  }
  if (videoModeIsSlow()) {
    movieDecoder_->setBufferTimeInSec(2.0);
    if (soundPlayer_) soundPlayer_->setAudioBufferInSec(2.0);
  }
  movieDecoder_->setDelegate(listener_.pictureDisplay());
  movieDecoder_->start();
}

void RemoteSession::proxyDataReceived(std::uint32_t connectionId, std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  // The relays are keyed by signed decimal text, so the id is turned back to signed first:
  // 4294967295 becomes "-1".
  proxyManager_->writeDataForUniqueIdWithData(std::to_string(static_cast<std::int32_t>(connectionId)), piece.data(),
                                              piece.size());
}

void RemoteSession::dnsRequestReceived(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) {
  // Made on the first query, so a session without DNS traffic has no proxy. The source port goes
  // along with the query and comes back with the reply, which tells the server whose answer it is.
  if (!dnsProxyManager_) {
    dnsProxyManager_ = std::make_unique<DnsProxy>();
    dnsProxyManager_->setDelegate(this);
  }
  dnsProxyManager_->writeDataForSourcePortWithData(static_cast<int>(sourcePort),
                                                   std::vector<std::uint8_t>(datagram.begin(), datagram.end()));
}

// Commands about the connection itself are carried out here and return; the other kinds fall to
// the default branch and go to the listener, unless the session has ended.
void RemoteSession::commandReceived(const std::string& text) {
  auto command = ServerCommand::match(text);
  switch (command.kind) {
    case ServerCommandKind::StopVideo:
      stopDecoder();
      // Silence is expected once the video has stopped; a watch left running would take it for a
      // dead server.
      silenceWatch_.stop();
      return;
    case ServerCommandKind::OpenRelay:
      proxyManager_->newConnectionWithIdAndAddressAndPort(command.relay.connectionId, command.relay.address,
                                                          command.relay.port);
      return;
    case ServerCommandKind::CloseRelay: proxyManager_->terminateConnectionWithUniqueId(command.text); return;
    case ServerCommandKind::UploadDocument:
      sendUploadStart();
      // Sends the first piece only; transportDrained asks for the following ones.
      uploadFile();
      return;
    case ServerCommandKind::ShowKeyboard: listener_.sessionShowKeyboard(); return;
    case ServerCommandKind::HideKeyboard: listener_.sessionHideKeyboard(); return;
    case ServerCommandKind::ServerMessage: listener_.sessionServerMessage(command.text); return;
    case ServerCommandKind::ShowReminder: startReminder(); return;
    case ServerCommandKind::Clipboard: platform::Pasteboard::general().setString(command.text); return;
    case ServerCommandKind::Interface: return;
    default:
      if (command.forConnection) return;  // one of the rows above, malformed
      if (!isTerminating()) listener_.sessionCommandReceived(command);
  }
}

// ---- Writing ----

void RemoteSession::pushBytes(std::span<const std::uint8_t> bytes) { transport_.push(bytes); }

void RemoteSession::writeBytes(std::span<const std::uint8_t> bytes) {
  pushBytes(bytes);
  transport_.write();
}

// True means queued, not delivered. With defer the command stays in the buffer until something
// else writes, so several can leave together.
bool RemoteSession::sendCommand(const std::string& text, bool defer) {
  if (!transport_.isOpen()) return false;
  pushBytes(ClientMessage::command(text));
  if (!defer) transport_.write();
  return true;
}

// The next piece is asked for only when the buffer has emptied, which keeps a large file from
// piling up in memory. A running document upload goes first, and an image waits for it to finish.
void RemoteSession::transportDrained() {
  if (documentUpload_.isRunning()) {
    uploadFile();
  } else if (imageUpload_.isRunning()) {
    uploadImage();
  }
}

// Relay data is taken from the proxy manager one block at a time, when the transport asks for it;
// no value means that nothing is waiting.
std::optional<std::vector<std::uint8_t>> RemoteSession::transportSpareMessage() {
  auto block = proxyManager_->readDataReturningUniqueIdAndData();
  if (!block) return std::nullopt;
  return ClientMessage::proxyData(relayIdValue(block->uniqueId), block->data);
}

void RemoteSession::hasInteraction() {
  if (movieDecoder_) movieDecoder_->hasInteraction();
  if (soundPlayer_) soundPlayer_->hasInteraction();
}

// ---- Relays ----

void RemoteSession::connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager&, const std::string& uniqueId,
                                                                          const std::string& address, int port) {
  sendCommand(DeviceCommand::relayConnected(uniqueId, address, port));
}

void RemoteSession::connectionConnectionFailedWithUniqueId(ProxyManager&, const std::string& uniqueId) {
  sendCommand(DeviceCommand::relayFailed(uniqueId));
}

void RemoteSession::connectionClosedWithUniqueId(ProxyManager&, const std::string& uniqueId) {
  sendCommand(DeviceCommand::relayClosed(uniqueId));
}

// The report carries no data: the block stays with the proxy manager until transportSpareMessage
// takes it, and this write sets the transport going.
void RemoteSession::connectionHasData(ProxyManager&) { transport_.write(); }

void RemoteSession::connectionFlushDataWithLengthForUniqueId(ProxyManager&, const std::uint8_t* bytes,
                                                             std::size_t length, const std::string& uniqueId) {
  // These bytes are handed over directly, so they are queued at once and do not wait for
  // transportSpareMessage.
  writeBytes(ClientMessage::proxyData(relayIdValue(uniqueId), {bytes, length}));
}

void RemoteSession::receivedDataFromDnsServerWithSourcePortAndData(DnsProxy&, int sourcePort,
                                                                   const std::vector<std::uint8_t>& datagram) {
  // writeBytes queues without asking whether a connection exists, so a late reply is dropped here.
  if (!transport_.isOpen()) return;
  writeBytes(ClientMessage::dnsReply(static_cast<std::uint32_t>(sourcePort), datagram));
}

// ---- The end ----

void RemoteSession::terminateConnection(const std::string& reason) {
  if (transport_.hasEnded()) return;  // a session ends once
  auto keep = listener_.keepAliveWhileHandling();
  listener_.sessionHidesMessage();
  // Timers stop first so that none fires during the end. The listener hears sessionEnding while
  // the transport is still there, and sessionEnded once the transport has ended and the decoder is
  // gone, when isTerminating() is true.
  stopSessionTimers();
  listener_.sessionEnding();
  connectionHasTerminated();
  stopDecoder();
  platform::logInfo("session ended: " + reason);
  listener_.sessionEnded(reason);
  firstDraw_ = false;
}

void RemoteSession::connectionHasTerminated() {
  // Keep the view until the event being handled has returned: its owner may let it go.
  if (auto keep = listener_.keepAliveWhileHandling()) platform::RunLoop::main().performOnMainThread([keep] {});
  transport_.end();
  host_.clear();
}

// Can be called again without effect. Clearing the pointer is what lets videoReceived make a new
// decoder if video returns.
void RemoteSession::stopDecoder() {
  if (!movieDecoder_) return;
  movieDecoder_->stop();
  movieDecoder_.reset();
}

void RemoteSession::endInterruptionWithFlags(std::uint32_t) {
  // The player is stopped but kept, so later sound goes to the same object once the audio session
  // is active again.
  if (soundPlayer_) soundPlayer_->stopAudio();
  platform::AudioSession::shared().setActive(true);
}

void RemoteSession::enterBackground() { sendCommand(DeviceCommand::enterBackground()); }

// ---- Timers ----

void RemoteSession::startTimer(platform::TimerHandle& timer, double seconds, bool repeats,
                               void (RemoteSession::*action)()) {
  // The callback holds a bare this, which is why the destructor stops the timers before the
  // members go.
  timer.start(seconds, repeats, [this, action] {
    // The view's owner may let go of the view, and so of this session, from inside the action.
    auto keep = listener_.keepAliveWhileHandling();
    (this->*action)();
  });
}

void RemoteSession::stopSessionTimers() {
  // The resume timer is among them, so a session that ends while waiting to reopen does not
  // connect again.
  for (auto* timer : {&connectionTimer_, &pingTimer_, &interationTimer_, &countDownTimer_, &resumeTimer_})
    timer->stop();
  silenceWatch_.stop();
}

}  // namespace tandor
