#pragma once
// The device's binary messages to the rendering server: a type byte, then a fixed layout with
// big-endian integers. Each encoder answers one whole message.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/foundation/Value.h"

namespace tandor {

enum ClientMessageType : std::uint8_t {
  kMsgKeyEvent = 4,
  kMsgPointerEvent = 5,
  kMsgPing = 10,
  kMsgCommand = 11,
  kMsgResize = 12,
  kMsgUploadStart = 13,
  kMsgUploadChunk = 14,
  kMsgUploadEnd = 15,
  kMsgProxyData = 16,
  kMsgMultiTouch = 17,
  kMsgActionKey = 18,
  kMsgRelativePointer = 19,
  kMsgOrientation = 20,
  kMsgDnsReply = 21,
  kMsgImageUploadStart = 22,
  kMsgImageUploadChunk = 23,
  kMsgImageUploadEnd = 24,
};

// Touch states of a multi-touch record. kTouchEnded is the device's own mark for a touch that
// has ended; it is never sent as such.
enum TouchState : std::uint32_t {
  kTouchDown = 0x10006,
  kTouchMove = 0x20006,
  kTouchUp = 0x40000,
  kTouchEnded = 0x41234,
};

// One touch of a multi-touch message, in points of the session view.
struct TouchRecord {
  std::uint32_t touchId = 0;
  double x = 0;
  double y = 0;
  std::uint32_t state = kTouchDown;
};

class ClientMessage {
 public:
  ClientMessage() = delete;

  static platform::Data keyEvent(bool down, std::uint32_t keysym);
  static platform::Data actionKey(bool down, std::uint32_t code);
  // x and y are clamped to 0..1023 points, then scaled and offset by (2, 17).
  static platform::Data pointerEvent(std::uint8_t buttonMask, double x, double y, double scale);
  static platform::Data relativePointer(std::uint8_t buttonMask, double dx, double dy, double scale);
  static platform::Data multiTouch(std::span<const TouchRecord> touches, double scale);
  static platform::Data ping();
  // `text` is UTF-8; the length field counts its bytes.
  static platform::Data command(std::string_view text);
  // Width and height go out with their remainder by 4 added (1025 as 1026, 1027 as 1030).
  static platform::Data resize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
  static platform::Data orientation(std::uint32_t value);
  static platform::Data uploadStart();
  static platform::Data uploadChunk(std::span<const std::uint8_t> bytes);
  static platform::Data uploadEnd();
  static platform::Data imageUploadStart();
  static platform::Data imageUploadChunk(std::span<const std::uint8_t> bytes);
  static platform::Data imageUploadEnd();
  static platform::Data proxyData(std::uint32_t connectionId, std::span<const std::uint8_t> bytes);
  static platform::Data dnsReply(std::uint32_t sourcePort, std::span<const std::uint8_t> datagram);
};

}  // namespace tandor
