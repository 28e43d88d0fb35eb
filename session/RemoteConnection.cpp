#include "session/RemoteConnection.h"
#include "session/RemoteConnectionInputHost.h"

#include <cstdlib>

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/DeviceCommand.h"
#include "session/wire/ServerCommand.h"
#include "session/wire/SessionHeader.h"

namespace tandor {

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::optional<double> decoderParameter(const char* name) {
  auto text = CommonUtils::movieDecoderParameters(name);
  if (!text) return std::nullopt;
  return platform::Value(*text).doubleValue();
}

bool videoModeIsSlow() { return platform::UserDefaults::standard().integerForKey("QuilmVideoMode") == 3; }

// The relay id as the server numbers it: the decimal text read as a 32-bit integer.
std::uint32_t relayIdValue(const std::string& uniqueId) {
  return static_cast<std::uint32_t>(std::strtoll(uniqueId.c_str(), nullptr, 10));
}

}  // namespace

RemoteConnection::RemoteConnection(platform::Rect frame) : View(frame) {
  auto& audioSession = platform::AudioSession::shared();
  audioSession.setCategory(platform::AudioSessionCategory::Playback);
  audioSession.setActive(true);
  audioSession.setDelegate(this);

  proxyManager_ = std::make_unique<ProxyManager>();
  proxyManager_->setDelegate(this);

  inactiveTimeout_ = inactiveTimeoutFor(platform::UserDefaults::standard().objectForKey("QuilmInactive"));
  resetInterationTimer();

  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver("streamingQualityChanged", [this](const platform::Notification&) {
    sendCommand(DeviceCommand::movieProfile(getMovieProfile()));
  }));

  scaleFactor_ = platform::Screen::main().scale() > 2.0 ? 1.5 : 2.0;
  setClipsToBounds(true);
  createInput();
}

RemoteConnection::~RemoteConnection() {
  stopInput();
  auto& audioSession = platform::AudioSession::shared();
  audioSession.setActive(false);
  audioSession.setDelegate(nullptr);
  observers_.clear();
  stopSessionTimers();
  transport_.end();
  profileRequest_.reset();
  documentUpload_.finish();
  imageUpload_.finish();
  stopDecoder();
  destroyStreamView();
  soundPlayer_.reset();
  // The relays report their closing connections to this session, which is still whole here.
  proxyManager_.reset();
  dnsProxyManager_.reset();
}

int RemoteConnection::inactiveTimeoutFor(const std::optional<platform::Value>& setting) {
  if (!setting) return kDefaultInactiveTimeout;
  double seconds = setting->doubleValue();
  if (!(seconds >= kDefaultInactiveTimeout)) return kDefaultInactiveTimeout;
  if (seconds > kMaxInactiveTimeout) return kMaxInactiveTimeout;
  return static_cast<int>(seconds);
}

int RemoteConnection::portFor(const std::optional<platform::Value>& setting) {
  if (!setting) return 80;
  switch (setting->integerValue()) {
    case 0: return 8081;
    case 1: return 80;
    case 2: return 443;
    default: return 40124;
  }
}

int RemoteConnection::sessionPort() {
  if (const char* chosen = std::getenv("TANDOR_SESSION_PORT"); chosen && *chosen) {
    char* end = nullptr;
    const long port = std::strtol(chosen, &end, 10);
    if (*end == '\0' && port > 0 && port <= 65535) return static_cast<int>(port);
  }
  return portFor(platform::UserDefaults::standard().objectForKey("QuilmPortValue"));
}

// ---- The session's road: request, start, connection ----

void RemoteConnection::connect() {
  if (bInConnection_) return;
  bInConnection_ = true;
  firstDraw_ = false;
  addConnectingView();
  profileRequest_ = std::make_unique<ProfileRequest>();
  profileRequest_->onProfile = [this](const platform::Dictionary& profile) {
    auto self = weak_from_this().lock();
    start(profile);
  };
  profileRequest_->onFailed = [this](const ProfileFailure& failure) {
    auto self = weak_from_this().lock();
    platform::logInfo("session request failed: " + failure.message);
    bInConnection_ = false;
    removeConnectingView();
    terminateConnection(EndReason::kConnectionFailed);
  };
  profileRequest_->start();
}

void RemoteConnection::start(const platform::Dictionary& profile) {
  if (isTerminating()) return;
  profileData_ = profile;
  auto header = SessionHeader::build(profile);
  transport_.prepend(bytesOf(header));
  auto hostValue = profile.find("h");
  host_ = hostValue != profile.end() ? hostValue->second.stringValue().value_or("") : "";
  openConnectionReturningError();
  startTimer(connectionTimer_, kConnectionTimeoutSeconds, false, &RemoteConnection::connectionTimeout);
  startTimer(pingTimer_, kPingIntervalSeconds, true, &RemoteConnection::handlePingTimer);
}

bool RemoteConnection::openConnectionReturningError() {
  transport_.open(host_, sessionPort());
  return true;
}

void RemoteConnection::transportHasBytes() { connectionTimer_.stop(); }

void RemoteConnection::transportPacketError() { terminateConnection(EndReason::kPacketError); }

void RemoteConnection::transportEnded() {
  terminateConnection(firstDraw_ ? EndReason::kConnectionLost : EndReason::kUnableToConnect);
  bInConnection_ = false;
  removeConnectingView();
}

void RemoteConnection::transportOverfull() { terminateConnection(EndReason::kConnectionLost); }

// ---- Reading ----

void RemoteConnection::drawStartReceived() {
  startedDrawing(*this);
  if (delegate_) delegate_->sessionStarted(*this);
}

void RemoteConnection::startedDrawing(RemoteConnection&) {}

void RemoteConnection::audioReceived(std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  if (!soundPlayer_) createSoundPlayer();
  soundPlayer_->playBufferWithSize(piece.data(), static_cast<std::int32_t>(piece.size()));
}

void RemoteConnection::createSoundPlayer() {
  soundPlayer_ = std::make_unique<SoundPlayer>();
  soundPlayer_->setAudioBufferInSec(0.5);
  if (auto seconds = decoderParameter("AUDIO_BUFFER_SIZE_IN_SECS")) soundPlayer_->setAudioBufferInSec(*seconds);
  if (videoModeIsSlow()) soundPlayer_->setAudioBufferInSec(2.0);
}

void RemoteConnection::videoReceived(std::span<const std::uint8_t> piece) {
  // An empty block would tell the decoder that the stream has ended.
  if (piece.empty()) return;
  if (!movieDecoder_) createMovieDecoder();
  movieDecoder_->queuePacket(transport_.shareRead(piece));
}

void RemoteConnection::createMovieDecoder() {
  movieDecoder_ = std::make_shared<MovieDecoder3>();
  movieDecoder_->setMinFrameBuffer(2);
  movieDecoder_->setBufferTimeInSec(0.5);
  if (auto frames = decoderParameter("MIN_FRAME_BUFFER")) movieDecoder_->setMinFrameBuffer(static_cast<int>(*frames));
  if (auto seconds = decoderParameter("MOVIE_BUFFER_IN_SEC")) movieDecoder_->setBufferTimeInSec(*seconds);
  if (soundPlayer_) {
    if (auto seconds = decoderParameter("AUDIO_BUFFER_SIZE_IN_SECS")) soundPlayer_->setAudioBufferInSec(*seconds);
  }
  if (videoModeIsSlow()) {
    movieDecoder_->setBufferTimeInSec(2.0);
    if (soundPlayer_) soundPlayer_->setAudioBufferInSec(2.0);
  }
  movieDecoder_->setDelegate(std::static_pointer_cast<RemoteConnection>(shared_from_this()));
  movieDecoder_->start();
}

void RemoteConnection::proxyDataReceived(std::uint32_t connectionId, std::span<const std::uint8_t> piece) {
  if (piece.empty()) return;
  proxyManager_->writeDataForUniqueIdWithData(std::to_string(static_cast<std::int32_t>(connectionId)), piece.data(),
                                              piece.size());
}

void RemoteConnection::dnsRequestReceived(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) {
  if (!dnsProxyManager_) {
    dnsProxyManager_ = std::make_unique<DnsProxy>();
    dnsProxyManager_->setDelegate(this);
  }
  dnsProxyManager_->writeDataForSourcePortWithData(static_cast<int>(sourcePort),
                                                   std::vector<std::uint8_t>(datagram.begin(), datagram.end()));
}

void RemoteConnection::commandReceived(const std::string& text) {
  auto command = ServerCommand::match(text);
  switch (command.kind) {
    case ServerCommandKind::StopVideo:
      stopDecoder();
      return;
    case ServerCommandKind::OpenRelay:
      proxyManager_->newConnectionWithIdAndAddressAndPort(command.relay.connectionId, command.relay.address,
                                                          command.relay.port);
      return;
    case ServerCommandKind::CloseRelay:
      proxyManager_->terminateConnectionWithUniqueId(command.text);
      return;
    case ServerCommandKind::UploadDocument:
      sendUploadStart();
      uploadFile();
      return;
    case ServerCommandKind::ShowKeyboard:
      showKeyboard();
      return;
    case ServerCommandKind::HideKeyboard:
      hideKeyboard();
      return;
    case ServerCommandKind::ServerMessage:
      showServerMessage(command.text);
      return;
    case ServerCommandKind::ShowReminder:
      startReminder();
      return;
    case ServerCommandKind::Clipboard:
      platform::Pasteboard::general().setString(command.text);
      return;
    case ServerCommandKind::Interface:
      return;
    default:
      if (command.isConnectionCommand()) return;  // one of the rows above, malformed
      if (!isTerminating() && delegate_) delegate_->commandReceivedFromServer(*this, text);
  }
}

void RemoteConnection::showServerMessage(const std::string& text) {
  std::erase_if(serverMessages_, [](const auto& weak) {
    auto shown = weak.lock();
    return !shown || !shown->isVisible();
  });
  if (serverMessages_.size() >= kMaxServerMessages) {
    platform::logInfo("server message dropped: " + std::to_string(kMaxServerMessages) + " are shown");
    return;
  }
  auto alert = std::make_shared<platform::AlertView>("Message from server", text, nullptr,
                                                     platform::localized("Dismiss"));
  alert->show();
  serverMessages_.push_back(alert);
}

// ---- Writing ----

void RemoteConnection::pushBytes(std::span<const std::uint8_t> bytes) { transport_.push(bytes); }

void RemoteConnection::writeBytes(std::span<const std::uint8_t> bytes) {
  pushBytes(bytes);
  transport_.write();
}

bool RemoteConnection::sendCommand(const std::string& text, bool defer) {
  if (!transport_.isOpen()) return false;
  pushBytes(ClientMessage::command(text));
  if (!defer) transport_.write();
  return true;
}

void RemoteConnection::transportDrained() {
  if (documentUpload_.isRunning()) {
    uploadFile();
  } else if (imageUpload_.isRunning()) {
    uploadImage();
  }
}

std::optional<std::vector<std::uint8_t>> RemoteConnection::transportSpareMessage() {
  auto block = proxyManager_->readDataReturningUniqueIdAndData();
  if (!block) return std::nullopt;
  return ClientMessage::proxyData(relayIdValue(block->uniqueId), block->data);
}

// ---- Relays ----

void RemoteConnection::connectionConnectedWithUniqueIdAndAddressAndLocalPort(ProxyManager&,
                                                                             const std::string& uniqueId,
                                                                             const std::string& address, int port) {
  sendCommand(DeviceCommand::relayConnected(uniqueId, address, port));
}

void RemoteConnection::connectionConnectionFailedWithUniqueId(ProxyManager&, const std::string& uniqueId) {
  sendCommand(DeviceCommand::relayFailed(uniqueId));
}

void RemoteConnection::connectionClosedWithUniqueId(ProxyManager&, const std::string& uniqueId) {
  sendCommand(DeviceCommand::relayClosed(uniqueId));
}

void RemoteConnection::connectionHasData(ProxyManager&) { transport_.write(); }

void RemoteConnection::connectionFlushDataWithLengthForUniqueId(ProxyManager&, const std::uint8_t* bytes,
                                                                std::size_t length, const std::string& uniqueId) {
  writeBytes(ClientMessage::proxyData(relayIdValue(uniqueId), {bytes, length}));
}

void RemoteConnection::receivedDataFromDnsServerWithSourcePortAndData(DnsProxy&, int sourcePort,
                                                                      const std::vector<std::uint8_t>& datagram) {
  if (!transport_.isOpen()) return;
  writeBytes(ClientMessage::dnsReply(static_cast<std::uint32_t>(sourcePort), datagram));
}

// ---- The end ----

void RemoteConnection::terminateConnection(const std::string& reason) {
  if (transport_.hasEnded()) return;  // a session ends once
  auto self = weak_from_this().lock();
  removeConnectingView();
  stopSessionTimers();
  touchInput_->stopMultiTouch();
  localZoom_->stopTimers();
  keys_->cancelArrowKey();
  connectionHasTerminated();
  stopDecoder();
  destroyStreamView();
  platform::logInfo("session ended: " + reason);
  if (delegate_) delegate_->connectionHasTerminatedWithReason(*this, reason);
  firstDraw_ = false;
  platform::NotificationCenter::defaultCenter().post("redrawScreenNoOrientationRecompute", this);
}

void RemoteConnection::connectionHasTerminated() {
  // Keep this view until the event being handled has returned: the delegate may let it go.
  if (auto self = weak_from_this().lock()) platform::RunLoop::main().performOnMainThread([self] {});
  transport_.end();
  host_.clear();
}


void RemoteConnection::stopDecoder() {
  if (!movieDecoder_) return;
  movieDecoder_->stop();
  movieDecoder_.reset();
}

void RemoteConnection::endInterruptionWithFlags(std::uint32_t) {
  if (soundPlayer_) soundPlayer_->stopAudio();
  platform::AudioSession::shared().setActive(true);
}

void RemoteConnection::enterBackground() { sendCommand(DeviceCommand::enterBackground()); }

void RemoteConnection::enterForeground() { sendClipboard(); }

// ---- Helpers ----

void RemoteConnection::startTimer(platform::TimerHandle& timer, double seconds, bool repeats,
                                  void (RemoteConnection::*action)()) {
  timer.start(seconds, repeats, [this, action] {
    // The owner may let go of this view from inside the action.
    auto self = weak_from_this().lock();
    (this->*action)();
  });
}

void RemoteConnection::stopSessionTimers() {
  for (auto* timer : {&connectionTimer_, &pingTimer_, &interationTimer_, &countDownTimer_}) timer->stop();
}

}  // namespace tandor
