/*
 * Runs one session over a pair of socket streams. Stream events lead to readData, which feeds the
 * demultiplexer; that calls back with drawing bytes, audio, video or commands, and each goes to
 * its own consumer. Outgoing messages all pass through one write buffer that empties whenever the
 * socket has space. The first rectangle, the first picture or a delay after the init message marks
 * drawing as started, and together with media traffic this turns on the silence watch. Every
 * ending meets in terminate, which acts once. The object must be held by a shared pointer, since
 * events and posted work reach it through weak_from_this.
 */
#include "session/framebuffer/RFBConnection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "common/CommonUtils.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "session/RemoteSession.h"
#include "session/framebuffer/MovieDecoder.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/ServerCommand.h"

namespace tandor {

namespace {
constexpr double kVideoLatency = 0.5;
constexpr double kVideoMinBuffer = 0.1;
constexpr int kAudioJitterMilliseconds = 800;
// The player adds its own start margin of 0.2 to this.
constexpr double kAudioDelayStart = 0.2;

// The engine's own user default (nothing reads it), registered with each connection: the
// standard defaults may have been replaced since the last one.
void registerFrameBufferDefaults() {
  platform::UserDefaults::standard().registerDefaults({{"FrameBufferUpdateSeconds", platform::Value(0.0)}});
}
}  // namespace

RFBConnection::RFBConnection(std::string host, RFBViewProtocol* view, std::shared_ptr<platform::AudioSink> sink)
    : rfbView_(view), host_(std::move(host)), demultiplexer_(*this), audioPlayer_(std::move(sink)) {
  registerFrameBufferDefaults();
  setLatency();
  eventFilter_.setConnection(this);
  // A new quality setting is told to the server at once: setting 2 sends "mpp2-iphone". The token
  // is reset when the session ends, before the last input events are written.
  qualityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(kStreamingQualityChangedNotification,
                                                                               [this](const platform::Notification&) {
                                                                                 sendCommand("mp" + getMovieProfile());
                                                                                 setLatency();
                                                                               });
}

// The session is ended before the streams close, because terminate still writes the owed input
// events. If it has already ended, that call does nothing. The event filter is detached only
// afterwards, as it needs the connection to send them.
RFBConnection::~RFBConnection() {
  qualityObserver_.reset();
  terminate(std::nullopt);
  eventFilter_.setConnection(nullptr);
  isOpen_ = false;
  platform::closeAndRelease(inputStream_, outputStream_);
}

std::string RFBConnection::getMovieProfile() {
  return platform::text::format("p%i-%s", CommonUtils::bandwidthSetting(), "iphone");
}

// Runs at construction, when there is no decoder yet, and again for each new decoder, which would
// otherwise miss these values.
void RFBConnection::setLatency() {
  audioPlayer_.setLatency(kAudioJitterMilliseconds, kAudioDelayStart);
  if (movieDecoder_) {
    movieDecoder_->setLatency(kVideoLatency);
    movieDecoder_->setMinBuffer(kVideoMinBuffer);
  }
}

bool RFBConnection::openConnectionReturningError() {
  platform::openToHostPort(host_, RemoteSession::sessionPort(), this, inputStream_, outputStream_);
  startReaders();
  // Means that opening has begun, not that the socket is connected. Only the destructor clears it,
  // so it stays true after the session has ended.
  isOpen_ = true;
  return true;
}

// Media and drawing may start in either order. If drawing came first the watch starts here;
// otherwise startedDrawingNow starts it.
void RFBConnection::mediaReceived() {
  streamsMedia_ = true;
  if (drawingStarted_) watchServer();
}

void RFBConnection::watchServer() {
  if (terminating_ || silenceWatch_.isWatching() || !streamsMedia_) return;
  silenceWatch_.start([this] {
    // The delegate may let go of the connection from inside its call, so this reference holds it
    // until the handler returns.
    auto keepAlive = weak_from_this().lock();
    if (terminating_) return;
    if (delegate_) {
      delegate_->serverWentSilent(*this);
    } else {
      terminateConnection(RFBEndReason::kConnectionLost);
    }
  });
}

void RFBConnection::streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) {
  // Released, when its owner let go meanwhile, only once the event has been handled.
  auto keepAlive = weak_from_this().lock();
  switch (event) {
    case platform::StreamEvent::OpenCompleted:
      if (&stream == outputStream_.get()) {
        int on = 1;
        if (int socket = outputStream_->nativeSocket(); socket >= 0) {
          // Turns off Nagle's algorithm, so that small pointer and key messages are not held back
          // to be joined with later ones.
          setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
      }
      break;
    case platform::StreamEvent::HasBytesAvailable: readData(); break;
    case platform::StreamEvent::HasSpaceAvailable: writeDataNow(); break;
    case platform::StreamEvent::ErrorOccurred:
    case platform::StreamEvent::EndEncountered:
      platform::logInfo(std::string("session connection ") +
                        (firstDraw_ ? "failed before drawing started: " : "lost: ") +
                        (event == platform::StreamEvent::EndEncountered ? "the server closed it" : stream.errorText()));
      terminateConnection(firstDraw_ ? RFBEndReason::kUnableToConnect : RFBEndReason::kConnectionLost);
      break;
  }
}

// Leftover bytes are handled before the socket is read, which keeps the stream in order. If they
// use up the budget, nothing new is read, so at most one read's worth is ever kept. Both feeds
// draw on the same budget: when the leftovers take 200 packets, 56 remain for the fresh bytes.
void RFBConnection::readData() {
  std::size_t packets = kPacketBudgetPerEvent;
  if (!unhandled_.empty()) {
    std::vector<std::uint8_t> bytes;
    // The swap leaves unhandled_ empty, so feedWithin can store a new tail there without
    // overwriting the bytes it is reading.
    bytes.swap(unhandled_);
    if (!feedWithin(bytes, packets)) return;
  }
  if (terminating_ || !inputStream_ || !inputStream_->hasBytesAvailable()) return;
  long count = inputStream_->readMaxLength(readBuffer_.data(), readBuffer_.size());
  // An error or the end is left to the stream's own event; bytes left in the socket bring
  // another event.
  if (count <= 0) return;
  silenceWatch_.heard();
  feedWithin({readBuffer_.data(), static_cast<std::size_t>(count)}, packets);
}

bool RFBConnection::feedWithin(std::span<const std::uint8_t> bytes, std::size_t& packets) {
  const std::size_t taken = demultiplexer_.feed(bytes, packets);
  // A handler may have ended the session during the feed; the rest of the bytes is then discarded,
  // not kept.
  if (terminating_) return false;
  if (taken == bytes.size()) return true;
  unhandled_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(taken), bytes.end());
  continueReadingLater();
  return false;
}

// At most one continuation is posted at a time. It holds only a weak reference, so a connection
// released in the meantime is not kept alive. The flag is cleared before reading, because that
// read may run out of budget again and must be able to post the next turn.
void RFBConnection::continueReadingLater() {
  if (continuationPending_) return;
  continuationPending_ = true;
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this()] {
    auto self = weak.lock();
    if (!self) return;
    self->continuationPending_ = false;
    self->readData();
  });
}

// New bytes always join the end of the buffer, even when the socket could take them directly, so
// messages never overtake one another.
void RFBConnection::writeData(std::span<const std::uint8_t> bytes) {
  writeData_.append(bytes);
  writeDataNow();
}

void RFBConnection::writeDataNow() {
  if (!outputStream_ || !outputStream_->hasSpaceAvailable()) return;
  while (!writeData_.empty()) {
    long written = outputStream_->writeMaxLength(writeData_.data(), writeData_.size());
    // What was not accepted stays at the front for the next space event or the next write. If 60
    // of 100 bytes are taken, the other 40 go first next time.
    if (written <= 0) return;
    writeData_.consume(static_cast<std::size_t>(written));
    if (!outputStream_->hasSpaceAvailable()) return;
  }
}

void RFBConnection::commandReceived(const std::string& text) {
  const ServerCommand command = ServerCommand::match(text);
  // Handled here whether or not there is a delegate, which never hears of this command.
  if (command.kind == ServerCommandKind::StopVideo) {
    stopMovieDecoder();
    return;
  }
  if (!terminating_ && delegate_) delegate_->commandReceivedFromServer(*this, command);
}

void RFBConnection::audioReceived(std::span<const std::uint8_t> piece) {
  mediaReceived();
  audioPlayer_.parseBytes(piece);
}

// The decoder is made at the first payload, and again at the first one after a stop command. It
// gets its receiver, limits, size and latency before it starts. Payloads pass through videoUnits_,
// which hands units back to videoUnitReceived for queueing.
void RFBConnection::videoReceived(std::span<const std::uint8_t> piece) {
  mediaReceived();
  if (!movieDecoder_) {
    movieDecoder_ = std::make_shared<MovieDecoder>();
    if (delegate_) movieDecoder_->setDelegate(delegate_->movieImageReceiver());
    movieDecoder_->setMaxPicturePixels(kMaxRemotePixels);
    movieDecoder_->setScreenSize(screenWidth_, screenHeight_);
    setLatency();
    movieDecoder_->start();
  }
  if (!piece.empty()) {
    videoUnits_.feed(piece);
    return;
  }
  // An empty payload ends the stream after what was gathered.
  videoUnits_.finish();
  // The empty block marks the end for the decoder, so it must follow whatever finish() still hands
  // over.
  movieDecoder_->queuePacket(DataBlock());
}

// Answers false when there is no decoder; the result goes back to the gate.
bool RFBConnection::videoUnitReceived(DataBlock unit) {
  return movieDecoder_ && movieDecoder_->queuePacket(std::move(unit));
}

void RFBConnection::setScreenSize(int width, int height) {
  screenWidth_ = width;
  screenHeight_ = height;
  if (movieDecoder_) movieDecoder_->setScreenSize(width, height);
}

void RFBConnection::stopMovieDecoder() {
  if (!movieDecoder_) return;
  movieDecoder_->stop();
  movieDecoder_.reset();
  // A fresh gate drops any half-gathered unit, which would otherwise be joined to the first bytes
  // of the next stream.
  videoUnits_ = videoGate();
}

AccessUnitGate RFBConnection::videoGate() {
  return AccessUnitGate([this](DataBlock unit) { return videoUnitReceived(std::move(unit)); }, kMaxRemotePixels);
}

void RFBConnection::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  if (rfbView_) rfbView_->updateMovieImage(std::move(image));
  // After the end, a late picture must not announce to the delegate that drawing has started.
  if (terminating_) return;
  // A picture of the server's video is the server drawing: like the first rectangle, it starts
  // the session at once, rather than when the delay after the init message runs out (the
  // session view is shown only from the start on).
  firstDraw_ = false;
  startedDrawingNow();
}

void RFBConnection::serverInitReceived() {
  // An init message that comes after the first rectangle or picture, or a repeated one, starts no
  // timer.
  if (!firstDraw_) return;
  firstDraw_ = false;
  startedDrawingTimer_.start(kStartedDrawingDelay, false, [this] { startedDrawingNow(); });
}

// Reached from the timer, the first rectangle and the first picture. Whichever comes first stops
// the timer, and drawingStarted_ turns the later calls away.
void RFBConnection::startedDrawingNow() {
  startedDrawingTimer_.stop();
  if (drawingStarted_) return;
  drawingStarted_ = true;
  watchServer();
  if (delegate_) delegate_->startedDrawing(*this);
}

void RFBConnection::setDisplaySizeAndPixelFormat(int width, int height, const PixelFormat&) {
  if (rfbView_) rfbView_->setRemoteDisplaySize(width, height);
  platform::NotificationCenter::defaultCenter().post(kWebpagesFlashSelectedNotification, this);
}

void RFBConnection::drawRectFromBuffer(const RFBRectangle& rect) {
  if (rfbView_) rfbView_->displayFromBuffer(platform::Rect(rect.x, rect.y, rect.width, rect.height));
  // The first rectangle starts the session at once when it comes before the delay is over.
  firstDraw_ = false;
  startedDrawingNow();
}

// ---- Client messages ----

void RFBConnection::mouseAtButtons(platform::Point location, std::uint32_t buttonMask) {
  // Compared once clamped: two positions beyond the same edge are the same message.
  auto message = RFBClientMessage::pointerEvent(location.x, location.y, buttonMask, remoteArea_);
  // The last message starts out empty, so the first one always goes out. The button mask is part
  // of the comparison, so a click without movement is sent too.
  if (message == lastPointerMessage_) return;
  lastPointerMessage_ = message;
  writeData(message);
}

void RFBConnection::sendKeyPressed(std::uint16_t character, bool pressed) {
  writeData(RFBClientMessage::keyEvent(character, pressed));
}

void RFBConnection::sendModifierPressed(std::uint32_t modifier, bool pressed) {
  auto message = RFBClientMessage::modifierEvent(modifier, pressed);
  if (!message.empty()) writeData(message);
}

void RFBConnection::sendPing() { writeData(ClientMessage::ping()); }
void RFBConnection::sendTabKey() { writeData(RFBClientMessage::keyStroke(kKeysymTab)); }
void RFBConnection::sendEscapeKey() { writeData(RFBClientMessage::keyStroke(kKeysymEscape)); }
void RFBConnection::sendInsertKeyCode() { writeData(RFBClientMessage::keyDown(kKeysymInsert)); }
void RFBConnection::sendDeleteKeyCode() { writeData(RFBClientMessage::keyDown(kKeysymDelete)); }
void RFBConnection::sendBackspaceKeyCode() { writeData(RFBClientMessage::keyDown(kKeysymBackspace)); }
void RFBConnection::sendArrowKeyCode(std::uint32_t direction) { writeData(RFBClientMessage::arrowKey(direction)); }
void RFBConnection::sendCmdOptEsc() { writeData(RFBClientMessage::cmdOptEsc()); }
void RFBConnection::sendCommand(const std::string& text) { writeData(RFBClientMessage::command(text)); }

void RFBConnection::sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width,
                                                         std::int32_t height) {
  // Later pointer positions are held to the new area at once, without waiting for the server. A
  // zero or negative size leaves the old area in force, though the message still goes out as
  // given.
  if (width > 0 && height > 0) remoteArea_ = {static_cast<double>(width), static_cast<double>(height)};
  writeData(RFBClientMessage::resize(x, y, width, height));
}

// ---- The end ----

void RFBConnection::terminateConnection(const std::string& reason) { terminate(reason); }

// The flag is set first, so a call that comes back here from the steps below returns at once and
// the first reason stands. The timer, the watch, the decoder and the player stop before the last
// input is sent. writeData does not look at the flag, which lets those final events through. The
// delegate is told last, when nothing more is done with the members, since it may release the
// connection. From the destructor the reason is empty.
void RFBConnection::terminate(const std::optional<std::string>& reason) {
  if (terminating_) return;
  terminating_ = true;
  startedDrawingTimer_.stop();
  silenceWatch_.stop();
  stopMovieDecoder();
  audioPlayer_.stop();
  qualityObserver_.reset();
  // The releases still owed go out on the still-open socket.
  eventFilter_.synthesizeRemainingEvents();
  eventFilter_.sendAllPendingQueueEntriesNow();
  if (delegate_) delegate_->connectionHasTerminatedWithReason(*this, reason);
}

}  // namespace tandor
