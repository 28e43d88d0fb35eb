#pragma once
// The session's protocol side, apart from the view that shows it: the socket pair to the
// rendering server, the reader of its interleaved packets and the one write buffer through
// which every client message leaves, oldest first. It ends once: end() stops the reader,
// closes and releases the streams and the buffer, and later calls do nothing. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/foundation/ByteBlockPool.h"
#include "platform/net/SocketStream.h"
#include "session/wire/InterleavedPacketReader.h"
#include "session/wire/WriteBuffer.h"

namespace tandor {

class SessionTransportDelegate {
 public:
  virtual ~SessionTransportDelegate() = default;
  // Held while a stream event is handled: the owner may let go of the transport from inside a
  // call below, and must stay until the event has been handled.
  virtual std::shared_ptr<void> keepAliveWhileHandling() = 0;
  // The output stream has opened.
  virtual void transportOpened() {}
  // Bytes have arrived; they are read right after this call.
  virtual void transportHasBytes() = 0;
  // A packet the reader cannot take: nothing more is read.
  virtual void transportPacketError() = 0;
  // The stream reported an error or its end.
  virtual void transportEnded() = 0;
  // More than kMaxUnwrittenBytes wait for a server that has stopped reading: nothing more is
  // queued, and the owner ends the session.
  virtual void transportOverfull() = 0;
  // The write buffer has just been emptied by a write: the owner may queue the next chunk of a
  // longer message, which the same pass writes.
  virtual void transportDrained() {}
  // Room is left after a write pass: one more message to write (the relay's data), or nothing.
  virtual std::optional<std::vector<std::uint8_t>> transportSpareMessage() { return std::nullopt; }
};

class SessionTransport : public platform::StreamDelegate {
 public:
  // Reads land in blocks of kReadBlockSize bytes, at least kReadSize at a time.
  static constexpr std::size_t kReadSize = 65536;
  static constexpr std::size_t kReadBlockSize = 4 * kReadSize;
  // At most this much is read, and at most this many packets are handled, for one event; the
  // rest waits for the next event, so that timers, signals and drawing get their turn while a
  // server floods.
  static constexpr std::size_t kReadBudgetPerEvent = kReadSize;
  static constexpr std::size_t kPacketBudgetPerEvent = 256;
  // A server that leaves more than this unread has gone. Room for the largest burst a session
  // sends at once (every cookie of a full cookie store).
  static constexpr std::size_t kMaxUnwrittenBytes = 16 * 1024 * 1024;

  SessionTransport(InterleavedPacketHandler& handler, SessionTransportDelegate& delegate);
  ~SessionTransport() override;
  SessionTransport(const SessionTransport&) = delete;
  SessionTransport& operator=(const SessionTransport&) = delete;

  // Opens the socket pair to `host`; messages queued before are written once it opens.
  void open(const std::string& host, int port);
  bool isOpen() const { return output_ != nullptr; }

  // Puts bytes before everything queued (the session header).
  void prepend(std::span<const std::uint8_t> bytes) { buffer_.prepend(bytes); }
  // Appends without writing, unless the buffer goes beyond kMaxUnwrittenBytes: then what the
  // socket takes is written, and when that leaves it beyond the bound still, everything is
  // dropped and the delegate hears transportOverfull() (once).
  void push(std::span<const std::uint8_t> bytes);
  // Writes what the socket takes; a writer called from inside the pass appends, the pass writes.
  // Called while read packets are handled, it writes once they are.
  void write();
  std::size_t pendingBytes() const { return buffer_.size(); }

  // Closes the connection so that open() may make a new one: the streams, the bytes not yet
  // written and a packet half read go. Does nothing once the transport has ended.
  void close();

  // Ends the transport once; answers true the first time.
  bool end();
  bool hasEnded() const { return ended_; }

  // A piece of the bytes being read (one that the reader hands to the handler) as a block that
  // shares the read's storage, so that it travels on without a copy.
  platform::ByteBlock shareRead(std::span<const std::uint8_t> piece) const { return readBlocks_.share(piece); }

  void streamHandleEvent(platform::Stream& stream, platform::StreamEvent event) override;

 private:
  void readAvailable();
  void readWithinBudget();
  void writeNow();
  bool feedWithin(std::span<const std::uint8_t> bytes, std::size_t& packets);
  void continueReadingLater();
  void writeSpareMessage();
  bool overfull();

  InterleavedPacketReader reader_;
  SessionTransportDelegate& delegate_;
  std::shared_ptr<platform::InputStream> input_;
  std::shared_ptr<platform::OutputStream> output_;
  platform::ByteBlockPool readBlocks_{kReadBlockSize, kReadSize};
  WriteBuffer buffer_;
  // Bytes read but not yet handled when an event's packet budget ran out.
  std::optional<platform::ByteBlock> unhandled_;
  bool continuationPending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool writing_ = false;
  bool deferWrites_ = false;
  bool writeDeferred_ = false;
  bool ended_ = false;
  bool overfull_ = false;
};

}  // namespace tandor
