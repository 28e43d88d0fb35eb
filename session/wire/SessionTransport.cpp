#include "session/wire/SessionTransport.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

namespace tandor {

SessionTransport::SessionTransport(InterleavedPacketHandler& handler, SessionTransportDelegate& delegate)
    : reader_(handler), delegate_(delegate) {}

SessionTransport::~SessionTransport() { platform::closeAndRelease(input_, output_); }

void SessionTransport::open(const std::string& host, int port) {
  if (ended_) return;
  platform::openToHostPort(host, port, this, input_, output_);
}

void SessionTransport::close() {
  if (ended_) return;
  platform::closeAndRelease(input_, output_);
  reader_.restart();
  buffer_.clear();
  unhandled_.reset();
}

bool SessionTransport::end() {
  if (ended_) return false;
  ended_ = true;
  reader_.stop();
  platform::closeAndRelease(input_, output_);
  buffer_.clear();
  unhandled_.reset();
  return true;
}

void SessionTransport::push(std::span<const std::uint8_t> bytes) {
  if (overfull_) return;
  buffer_.append(bytes);
  overfull();
}

// Reports a buffer past its bound once; answers whether it is past it.
bool SessionTransport::overfull() {
  if (overfull_) return true;
  if (buffer_.size() <= kMaxUnwrittenBytes) return false;
  writeNow();
  if (overfull_ || buffer_.size() <= kMaxUnwrittenBytes) return overfull_;
  overfull_ = true;
  buffer_.clear();
  platform::logWarning("session server leaves " + std::to_string(kMaxUnwrittenBytes) + " bytes unread");
  delegate_.transportOverfull();
  return true;
}

void SessionTransport::streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) {
  if (!input_ || !output_) return;
  auto keepAlive = delegate_.keepAliveWhileHandling();
  // The owner may end the transport from inside this event: the streams go only after it.
  auto input = input_;
  auto output = output_;
  switch (event) {
    case platform::StreamEvent::OpenCompleted: {
      int socket = output_->nativeSocket();
      int on = 1;
      if (socket >= 0) setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      if (&stream == output.get()) delegate_.transportOpened();
      break;
    }
    case platform::StreamEvent::HasBytesAvailable:
      delegate_.transportHasBytes();
      readAvailable();
      break;
    case platform::StreamEvent::HasSpaceAvailable: write(); break;
    case platform::StreamEvent::ErrorOccurred:
      platform::logInfo("session stream error: " + stream.errorText());
      delegate_.transportEnded();
      break;
    case platform::StreamEvent::EndEncountered: delegate_.transportEnded(); break;
  }
}

// What the handled packets have the session send leaves in one write pass once the event's
// packets are handled, not in one system call for each packet: a flood of small packets that
// each ask for an answer is then read as fast as the answers' bytes are written.
void SessionTransport::readAvailable() {
  deferWrites_ = true;
  readWithinBudget();
  deferWrites_ = false;
  if (std::exchange(writeDeferred_, false)) write();
}

void SessionTransport::readWithinBudget() {
  std::size_t packets = kPacketBudgetPerEvent;
  if (unhandled_) {
    platform::ByteBlock bytes = std::move(*unhandled_);
    unhandled_.reset();
    if (!feedWithin({bytes.data(), bytes.size()}, packets)) return;
  }
  std::size_t budget = kReadBudgetPerEvent;
  while (budget > 0 && !ended_ && input_ && input_->hasBytesAvailable()) {
    std::span<std::uint8_t> space = readBlocks_.space();
    long count = input_->readMaxLength(space.data(), std::min(space.size(), budget));
    // An error or the end is left to the stream's own event.
    if (count <= 0) return;
    budget -= std::min(budget, static_cast<std::size_t>(count));
    if (!feedWithin(readBlocks_.commit(static_cast<std::size_t>(count)), packets)) return;
  }
}

// Hands `bytes` to the reader within the event's packet budget; what the budget leaves is kept
// for a later turn of the run loop. Answers whether reading goes on in this event.
bool SessionTransport::feedWithin(std::span<const std::uint8_t> bytes, std::size_t& packets) {
  std::size_t taken = 0;
  auto status = reader_.feedUpTo(bytes, packets, taken);
  if (status == InterleavedPacketReader::Status::PacketError) {
    delegate_.transportPacketError();
    return false;
  }
  if (status == InterleavedPacketReader::Status::Stopped || ended_) return false;
  if (taken == bytes.size()) return true;
  unhandled_ = readBlocks_.share(bytes.subspan(taken));
  continueReadingLater();
  return false;
}

void SessionTransport::continueReadingLater() {
  if (continuationPending_) return;
  continuationPending_ = true;
  platform::RunLoop::main().performOnMainThread([this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    continuationPending_ = false;
    if (ended_ || !input_) return;
    auto keepAlive = delegate_.keepAliveWhileHandling();
    auto input = input_;
    auto output = output_;
    readAvailable();
  });
}

void SessionTransport::write() {
  if (deferWrites_) {
    writeDeferred_ = true;
    return;
  }
  writeNow();
}

void SessionTransport::writeNow() {
  if (writing_ || !output_) return;
  writing_ = true;
  while (output_ && output_->hasSpaceAvailable() && !buffer_.empty()) {
    long written = output_->writeMaxLength(buffer_.data(), buffer_.size());
    if (written <= 0) break;
    buffer_.consume(static_cast<std::size_t>(written));
    // One more chunk of a longer message per drained buffer; this same loop writes it.
    if (buffer_.empty()) delegate_.transportDrained();
  }
  if (output_ && output_->hasSpaceAvailable()) writeSpareMessage();
  writing_ = false;
}

void SessionTransport::writeSpareMessage() {
  auto message = delegate_.transportSpareMessage();
  if (!message || !output_) return;
  buffer_.append(*message);
  if (overfull()) return;
  long written = output_->writeMaxLength(buffer_.data(), buffer_.size());
  if (written > 0) buffer_.consume(static_cast<std::size_t>(written));
}

}  // namespace tandor
