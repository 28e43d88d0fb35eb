/*
 * Splits the server's byte stream into packets with a state machine that takes the channel byte,
 * the two length bytes and then the payload. Its position is kept in members, so a packet may
 * continue in a later feed call. Handler methods run synchronously inside that call: stream data
 * goes out from readPayload, whole commands and datagrams from completePacket. Once the state is
 * Failed or Stopped, the loop reads nothing more until restart().
 */
#include "session/wire/InterleavedPacketReader.h"

#include <algorithm>
#include <cstdint>

#include "platform/foundation/Text.h"

namespace tandor {
namespace {

// A new channel has to be added here and also in the switches of readPayload and completePacket,
// whose default cases silently ignore it.
bool isKnownChannel(std::uint8_t channel) {
  switch (channel) {
    case kChannelDrawStart:
    case kChannelAudio:
    case kChannelCommand:
    case kChannelVideo:
    case kChannelProxy:
    case kChannelDns: return true;
    default: return false;
  }
}

bool hasPrefix(std::uint8_t channel) { return channel == kChannelProxy || channel == kChannelDns; }

// Replaces malformed UTF-8 with U+FFFD, so that a bad command never carries invalid text on.
std::string validUtf8(const std::vector<std::uint8_t>& bytes) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return platform::text::utf16ToUtf8(platform::text::utf8ToUtf16(raw));
}

}  // namespace

InterleavedPacketReader::Status InterleavedPacketReader::feed(std::span<const std::uint8_t> bytes) {
  // The limit is too large to be reached in practice, so feed reads on until the bytes run out or
  // the reader ends.
  std::size_t packets = SIZE_MAX, taken = 0;
  return feedUpTo(bytes, packets, taken);
}

InterleavedPacketReader::Status InterleavedPacketReader::feedUpTo(std::span<const std::uint8_t> bytes,
                                                                  std::size_t& packets, std::size_t& taken) {
  std::size_t position = 0;
  while (reading()) {
    // Tested before the check for more input, so that a packet ending exactly with this piece is
    // completed now and not on the next call. If the limit is 0, the filled packet stays pending,
    // and a later call can complete it before reading a byte.
    if (state_ == State::Payload && remaining_ == 0) {
      // An empty payload, or one whose last byte was just read.
      if (packets == 0) break;
      --packets;
      completePacket();
      continue;
    }
    if (position == bytes.size()) break;
    std::uint8_t byte = bytes[position];
    switch (state_) {
      case State::Channel:
        ++position;
        if (!isKnownChannel(byte)) {
          state_ = State::Failed;
          break;
        }
        channel_ = byte;
        state_ = State::LengthHigh;
        break;
      case State::LengthHigh:
        ++position;
        remaining_ = std::size_t{byte} << 8;
        state_ = State::LengthLow;
        break;
      case State::LengthLow:
        ++position;
        // The length bytes 01 2C give 0x100 and then 0x12C, a payload of 300 bytes.
        remaining_ |= byte;
        beginPayload();
        break;
      // This makes progress on each pass: remaining_ and the input are both non-empty here, so at
      // least one byte is taken.
      case State::Payload: position += readPayload(bytes.subspan(position)); break;
      case State::Failed:
      case State::Stopped: break;
    }
  }
  taken = position;
  return status();
}

void InterleavedPacketReader::stop() { state_ = State::Stopped; }

// channel_ needs no reset, because the first byte of the new stream sets it before it is used.
void InterleavedPacketReader::restart() {
  state_ = State::Channel;
  remaining_ = 0;
  prefix_ = 0;
  prefixBytesRead_ = 0;
  gathered_.clear();
}

InterleavedPacketReader::Status InterleavedPacketReader::status() const {
  switch (state_) {
    case State::Failed: return Status::PacketError;
    case State::Stopped: return Status::Stopped;
    default: return Status::Reading;
  }
}

void InterleavedPacketReader::beginPayload() {
  // A relay packet must hold its whole prefix, and a DNS datagram must fit its buffer; anything
  // else would make the reader take the next packet's bytes for this one's.
  if (hasPrefix(channel_) && remaining_ < kInterleavedPrefixSize) {
    state_ = State::Failed;
    return;
  }
  // The subtraction cannot wrap, since the check above has already refused lengths below 4. The
  // longest accepted length is 1504: the prefix plus 1500 bytes.
  if (channel_ == kChannelDns && remaining_ - kInterleavedPrefixSize > kMaxDnsDatagram) {
    state_ = State::Failed;
    return;
  }
  prefix_ = 0;
  prefixBytesRead_ = 0;
  gathered_.clear();
  state_ = State::Payload;
}

// The prefix may be split between pieces: 00 00 01 and later 02 build up the id 258. Its bytes
// count towards the packet's length, so remaining_ drops too.
std::size_t InterleavedPacketReader::readPrefix(std::span<const std::uint8_t> bytes) {
  std::size_t count = std::min(kInterleavedPrefixSize - prefixBytesRead_, bytes.size());
  for (std::size_t i = 0; i < count; ++i) prefix_ = (prefix_ << 8) | bytes[i];
  prefixBytesRead_ += count;
  remaining_ -= count;
  return count;
}

std::size_t InterleavedPacketReader::readPayload(std::span<const std::uint8_t> bytes) {
  // Returns even if payload follows the prefix in this piece; the loop in feedUpTo calls again for
  // the rest. A relay packet of exactly four bytes therefore never reaches proxyDataReceived.
  if (hasPrefix(channel_) && prefixBytesRead_ < kInterleavedPrefixSize) return readPrefix(bytes);
  // With 10 bytes remaining and 25 at hand, only 10 are taken; the others belong to the next
  // packet.
  auto piece = bytes.first(std::min(remaining_, bytes.size()));
  remaining_ -= piece.size();
  switch (channel_) {
    case kChannelDrawStart: break;
    case kChannelAudio: handler_.audioReceived(piece); break;
    case kChannelVideo: handler_.videoReceived(piece); break;
    case kChannelProxy: handler_.proxyDataReceived(prefix_, piece); break;
    case kChannelCommand:
    case kChannelDns: gathered_.insert(gathered_.end(), piece.begin(), piece.end()); break;
    default: break;
  }
  return piece.size();
}

void InterleavedPacketReader::completePacket() {
  // The state is reset before the handler runs, so that a handler may stop the reader.
  state_ = State::Channel;
  // Audio, video and relay data have already been handed over piece by piece, so the end of their
  // packets calls nothing.
  switch (channel_) {
    case kChannelDrawStart: handler_.drawStartReceived(); break;
    case kChannelCommand: handler_.commandReceived(validUtf8(gathered_)); break;
    // The datagram is a view of gathered_, which is cleared below, so a handler must copy whatever
    // it needs after returning.
    case kChannelDns: handler_.dnsRequestReceived(prefix_, gathered_); break;
    default: break;
  }
  gathered_.clear();
}

}  // namespace tandor
