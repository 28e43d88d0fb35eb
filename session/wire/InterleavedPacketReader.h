#pragma once
// Reads the server's interleaved packet stream incrementally: bytes may arrive in pieces of any
// size, a packet may be split anywhere and one piece may hold several packets. Each channel's
// payload is handed to a handler: audio, video and relay data in pieces as they arrive, commands
// and DNS datagrams once complete. A bad packet stops the reader for good.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "session/wire/InterleavedPacket.h"

namespace tandor {

class InterleavedPacketHandler {
 public:
  virtual ~InterleavedPacketHandler() = default;
  // The end of a drawing-start packet: the server draws for this session.
  virtual void drawStartReceived() = 0;
  virtual void audioReceived(std::span<const std::uint8_t> piece) = 0;
  // One whole command, decoded as UTF-8 (malformed bytes become U+FFFD).
  virtual void commandReceived(const std::string& text) = 0;
  virtual void videoReceived(std::span<const std::uint8_t> piece) = 0;
  // Bytes for the relayed connection with this id (the prefix's big-endian value).
  virtual void proxyDataReceived(std::uint32_t connectionId, std::span<const std::uint8_t> piece) = 0;
  // One whole DNS request datagram from this source port.
  virtual void dnsRequestReceived(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) = 0;
};

class InterleavedPacketReader {
 public:
  enum class Status {
    Reading,      // waiting for more bytes
    PacketError,  // an unknown channel, a relay packet shorter than its prefix, an oversized datagram
    Stopped,      // stop() was called
  };

  explicit InterleavedPacketReader(InterleavedPacketHandler& handler) : handler_(handler) {}

  // Consumes `bytes`, calling the handler for what they complete. After an error or stop(),
  // nothing more is read, from this piece or any later one.
  Status feed(std::span<const std::uint8_t> bytes);
  // As feed, but stops once `packets` more packets have been completed (counting them down);
  // `taken` says how many of the bytes were consumed: the rest is for a later call.
  Status feedUpTo(std::span<const std::uint8_t> bytes, std::size_t& packets, std::size_t& taken);
  // Ends reading, also from inside a handler call (the rest of the current piece is dropped).
  void stop();
  // Reads a new stream from its first byte (the connection was opened again): a packet half
  // read is dropped, and a stopped reader reads again.
  void restart();
  Status status() const;

 private:
  enum class State { Channel, LengthHigh, LengthLow, Payload, Failed, Stopped };

  void beginPayload();
  // Consumes payload bytes of the current packet from `bytes`; answers how many it took.
  std::size_t readPayload(std::span<const std::uint8_t> bytes);
  std::size_t readPrefix(std::span<const std::uint8_t> bytes);
  void completePacket();
  bool reading() const { return state_ != State::Failed && state_ != State::Stopped; }

  InterleavedPacketHandler& handler_;
  State state_ = State::Channel;
  std::uint8_t channel_ = 0;
  std::size_t remaining_ = 0;  // payload bytes of the current packet still to come
  std::uint32_t prefix_ = 0;   // the id or port of a relay packet, as it arrives
  std::size_t prefixBytesRead_ = 0;
  std::vector<std::uint8_t> gathered_;  // a command or DNS datagram being completed
};

}  // namespace tandor
