/*
 * Cuts the interleaved stream into packets with a state machine whose state outlives each call, so
 * a feed may end after any byte, even between the two length bytes. feed() walks the states and
 * passes payload to deliver(), which picks the handler's method by channel and reports whether
 * reading may go on. Command bytes gather in command_ until their packet is complete. Failed is
 * final: no path here leaves it.
 */
#include "session/framebuffer/RFBPacketDemultiplexer.h"

#include <algorithm>

#include "platform/foundation/Text.h"

namespace tandor {

std::size_t RFBPacketDemultiplexer::feed(std::span<const std::uint8_t> bytes, std::size_t& packets) {
  std::size_t at = 0;
  while (state_ != State::Failed && !handler_.stopsReading()) {
    // Tested before the check for used-up bytes, since an empty payload needs no further byte: a
    // header ending exactly at the end of `bytes` still completes its packet in this call.
    if (state_ == State::Payload && remaining_ == 0) {
      // An empty payload: delivered at once.
      state_ = State::Channel;
      if (packets > 0) --packets;
      if (!deliver({}, true)) return at;
      continue;
    }
    // A count of zero stops only between packets. One already begun is read to its end, which is
    // why the decrements below guard against wrapping under zero.
    if (at == bytes.size() || (state_ == State::Channel && packets == 0)) return at;
    switch (state_) {
      case State::Channel:
        channel_ = bytes[at++];
        state_ = State::LengthHigh;
        break;
      case State::LengthHigh:
        // Lengths are big-endian: 0x01 then 0x2C gives 256 + 44 = 300.
        remaining_ = static_cast<std::size_t>(bytes[at++]) << 8;
        state_ = State::LengthLow;
        break;
      case State::LengthLow:
        remaining_ |= bytes[at++];
        state_ = State::Payload;
        if (channel_ < 1 || channel_ > 4) {
          state_ = State::Failed;
          handler_.packetError();
          return at;
        }
        break;
      case State::Payload: {
        std::size_t count = std::min(remaining_, bytes.size() - at);
        auto piece = bytes.subspan(at, count);
        at += count;
        remaining_ -= count;
        const bool complete = remaining_ == 0;
        if (complete) {
          // State and count move on before the handler is called, so a handler that stops reading
          // leaves the reader at a packet boundary.
          state_ = State::Channel;
          if (packets > 0) --packets;
        }
        if (!deliver(piece, complete)) return at;
        break;
      }
      case State::Failed: return at;
    }
  }
  return at;
}

bool RFBPacketDemultiplexer::deliver(std::span<const std::uint8_t> piece, bool packetComplete) {
  switch (channel_) {
    case 1:
      if (!piece.empty()) handler_.drawBytesReceived(piece);
      break;
    case 2:
      if (!piece.empty()) handler_.audioReceived(piece);
      break;
    case 3:
      command_.insert(command_.end(), piece.begin(), piece.end());
      if (packetComplete) {
        // Malformed UTF-8 becomes U+FFFD.
        std::string text = platform::text::utf16ToUtf8(platform::text::utf8ToUtf16(
            std::string_view(reinterpret_cast<const char*>(command_.data()), command_.size())));
        command_.clear();
        handler_.commandReceived(text);
      }
      break;
    case 4: handler_.videoReceived(piece); break;
  }
  return !handler_.stopsReading();
}

}  // namespace tandor
