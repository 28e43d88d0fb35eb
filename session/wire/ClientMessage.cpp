/*
 * Encodes input, uploads, relayed data and control messages as byte buffers for the rendering
 * server. Each encoder starts a fresh buffer with the type byte and appends its fields in wire
 * order through the helpers in the unnamed namespace; messages of one shape share a layout
 * function. Nothing is kept between calls, so the order of messages, such as the start, chunks and
 * end of an upload, is up to the caller.
 */
#include "session/wire/ClientMessage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tandor {
namespace {

using platform::Data;

// Shifting picks the bytes by value, so the result does not depend on the host's byte order:
// 0x1234 is appended as 12 34.
void appendBE16(Data& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void appendBE32(Data& out, std::uint32_t value) {
  appendBE16(out, static_cast<std::uint16_t>(value >> 16));
  appendBE16(out, static_cast<std::uint16_t>(value));
}

void appendZeros(Data& out, std::size_t count) { out.insert(out.end(), count, 0); }

void appendBytes(Data& out, std::span<const std::uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Truncates toward zero; values beyond the 32-bit range saturate and NaN gives 0, so that odd
// coordinates never reach an undefined conversion.
std::int32_t truncated(double value) {
  // This test has to come before the clamp: std::clamp would pass NaN on, and converting NaN to an
  // integer is undefined.
  if (std::isnan(value)) return 0;
  constexpr double low = std::numeric_limits<std::int32_t>::min();
  constexpr double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::trunc(std::clamp(value, low, high)));
}

// A 16-bit field keeps the low 16 bits of the two's-complement value, as a C cast does.
std::uint16_t field16(double value) { return static_cast<std::uint16_t>(truncated(value)); }

// Limits a coordinate to the range from 0 to just below 1024: 1023.5 passes unchanged, 1024
// becomes 1023. NaN needs its own test because both range comparisons are false for it.
double clampedPoint(double value) {
  if (std::isnan(value) || value < 0) return 0;
  if (value >= 1024) return 1023;
  return value;
}

// Eight bytes in all: keyEvent(true, 0xFF0D) gives 04 01 00 00 00 00 FF 0D.
Data keyLayout(ClientMessageType type, bool down, std::uint32_t code) {
  Data out{type, static_cast<std::uint8_t>(down ? 1 : 0)};
  appendZeros(out, 2);
  appendBE32(out, code);
  return out;
}

Data typeOnly(ClientMessageType type) { return Data{type}; }

// The three zeros put the length at offset 4 and the bytes at offset 8. An empty span still gives
// the eight-byte header, with length 0.
Data chunkLayout(ClientMessageType type, std::span<const std::uint8_t> bytes) {
  Data out{type};
  appendZeros(out, 3);
  appendBE32(out, static_cast<std::uint32_t>(bytes.size()));
  appendBytes(out, bytes);
  return out;
}

// Like chunkLayout, but with a key before the length, so the bytes start at offset 12. The length
// counts the bytes alone, not the key.
Data relayLayout(ClientMessageType type, std::uint32_t key, std::span<const std::uint8_t> bytes) {
  Data out{type};
  appendZeros(out, 3);
  appendBE32(out, key);
  appendBE32(out, static_cast<std::uint32_t>(bytes.size()));
  appendBytes(out, bytes);
  return out;
}

}  // namespace

Data ClientMessage::keyEvent(bool down, std::uint32_t keysym) { return keyLayout(kMsgKeyEvent, down, keysym); }

Data ClientMessage::actionKey(bool down, std::uint32_t code) { return keyLayout(kMsgActionKey, down, code); }

Data ClientMessage::pointerEvent(std::uint8_t buttonMask, double x, double y, double scale) {
  Data out{kMsgPointerEvent, buttonMask};
  // The offset is added after scaling and so is not scaled itself: at scale 2, the point (100,
  // 100) is sent as (202, 217).
  appendBE16(out, field16(clampedPoint(x) * scale + 2.0));
  appendBE16(out, field16(clampedPoint(y) * scale + 17.0));
  return out;
}

Data ClientMessage::relativePointer(std::uint8_t buttonMask, double dx, double dy, double scale) {
  Data out{kMsgRelativePointer, buttonMask};
  // A movement is a signed difference, so it is neither clamped nor offset: dx = -1.5 at scale 2
  // gives -3, sent as FF FD.
  appendBE16(out, field16(dx * scale));
  appendBE16(out, field16(dy * scale));
  return out;
}

Data ClientMessage::multiTouch(std::span<const TouchRecord> touches, double scale) {
  Data out{kMsgMultiTouch, 0};
  appendBE16(out, static_cast<std::uint16_t>(touches.size()));
  // A record takes 12 bytes. Unlike in pointerEvent, the point is not clamped: x = -5 at scale 1
  // gives -3, sent as FF FD. The state is written as it stands, so kTouchEnded must be replaced
  // before the call.
  for (const auto& touch : touches) {
    appendBE32(out, touch.touchId);
    appendBE16(out, field16(touch.x * scale + 2.0));
    appendBE16(out, field16(touch.y * scale + 17.0));
    appendBE32(out, touch.state);
  }
  return out;
}

Data ClientMessage::ping() { return typeOnly(kMsgPing); }

Data ClientMessage::command(std::string_view text) {
  Data out{kMsgCommand};
  // No padding here: the length directly follows the type byte. The text "rl" gives 0B 00 00 00 02
  // 72 6C.
  appendBE32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

Data ClientMessage::resize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  Data out{kMsgResize};
  appendZeros(out, 3);
  appendBE32(out, static_cast<std::uint32_t>(x));
  appendBE32(out, static_cast<std::uint32_t>(y));
  // The remainder is added, not rounded up to a multiple of 4 (C's %, truncating toward zero).
  appendBE32(out, static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(width % 4));
  // The sum is formed from unsigned values, which wrap by definition, where a signed sum near the
  // upper limit would overflow.
  appendBE32(out, static_cast<std::uint32_t>(height) + static_cast<std::uint32_t>(height % 4));
  return out;
}

Data ClientMessage::orientation(std::uint32_t value) {
  Data out{kMsgOrientation};
  appendZeros(out, 3);
  appendBE32(out, value);
  return out;
}

Data ClientMessage::uploadStart() { return typeOnly(kMsgUploadStart); }
Data ClientMessage::uploadChunk(std::span<const std::uint8_t> bytes) { return chunkLayout(kMsgUploadChunk, bytes); }
Data ClientMessage::uploadEnd() { return typeOnly(kMsgUploadEnd); }
Data ClientMessage::imageUploadStart() { return typeOnly(kMsgImageUploadStart); }
Data ClientMessage::imageUploadChunk(std::span<const std::uint8_t> bytes) {
  return chunkLayout(kMsgImageUploadChunk, bytes);
}
Data ClientMessage::imageUploadEnd() { return typeOnly(kMsgImageUploadEnd); }

Data ClientMessage::proxyData(std::uint32_t connectionId, std::span<const std::uint8_t> bytes) {
  return relayLayout(kMsgProxyData, connectionId, bytes);
}

// The port is written with the same 32-bit width in which dnsRequestReceived delivers it, so a
// reply can carry it back unchanged.
Data ClientMessage::dnsReply(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram) {
  return relayLayout(kMsgDnsReply, sourcePort, datagram);
}

}  // namespace tandor
