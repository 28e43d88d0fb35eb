#pragma once
// The framebuffer engine's reading of the server's interleaved packets: a channel byte, a
// two-byte big-endian length, the payload. Channel 1 carries the framebuffer byte stream,
// 2 MP3, 3 one text command, 4 video; any other channel is a packet error. Payloads of
// channels 1, 2 and 4 are handed on as they arrive; a command once complete. Bytes may arrive
// cut anywhere.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tandor {

class RFBPacketHandler {
 public:
  virtual ~RFBPacketHandler() = default;
  virtual void drawBytesReceived(std::span<const std::uint8_t> piece) = 0;
  virtual void audioReceived(std::span<const std::uint8_t> piece) = 0;
  // The command's bytes as UTF-8, bad bytes replaced.
  virtual void commandReceived(const std::string& text) = 0;
  // A video piece; an empty payload comes as one empty piece.
  virtual void videoReceived(std::span<const std::uint8_t> piece) = 0;
  virtual void packetError() = 0;
  // Checked after every call: once true, nothing more is read.
  virtual bool stopsReading() const = 0;
};

class RFBPacketDemultiplexer {
 public:
  explicit RFBPacketDemultiplexer(RFBPacketHandler& handler) : handler_(handler) {}
  // Reads `bytes` until `packets` more packets are complete (each one lowers it by one), the
  // handler stops reading or the bytes are used up; answers how many bytes it took.
  std::size_t feed(std::span<const std::uint8_t> bytes, std::size_t& packets);

 private:
  enum class State { Channel, LengthHigh, LengthLow, Payload, Failed };
  // Hands `piece` of the current payload on; true while reading may go on.
  bool deliver(std::span<const std::uint8_t> piece, bool packetComplete);

  RFBPacketHandler& handler_;
  State state_ = State::Channel;
  std::uint8_t channel_ = 0;
  std::size_t remaining_ = 0;
  std::vector<std::uint8_t> command_;
};

}  // namespace tandor
