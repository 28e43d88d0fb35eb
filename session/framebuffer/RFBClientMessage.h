#pragma once
// The framebuffer engine's client messages, byte for byte. They share the newer engine's
// layouts, except that the pointer carries no scale and the offsets (4, 17), keys go through
// the keysym table without a Unicode flag, commands travel as ASCII and a resize is sent as
// given.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace tandor {

class RFBClientMessage {
 public:
  RFBClientMessage() = delete;

  // The remote area before the session view has announced one.
  static constexpr double kDefaultRemoteSide = 1024;

  // x and y clamped to the remote area (0 below 0, width - 1 or height - 1 at the width or
  // height or beyond), then sent as the integer parts of x + 4 and y + 17.
  static platform::Data pointerEvent(double x, double y, std::uint32_t buttonMask,
                                     platform::Size area = {kDefaultRemoteSide, kDefaultRemoteSide});
  // Codes 0-255 and 0xF700-0xF7FF through the keysym table; any other code as it is.
  static platform::Data keyEvent(std::uint16_t code, bool down);
  // Caps lock, shift, control, option, command and help as their keysyms; empty for others.
  static platform::Data modifierEvent(std::uint32_t flag, bool down);
  // Down then up.
  static platform::Data keyStroke(std::uint32_t keysym);
  // A key-down alone.
  static platform::Data keyDown(std::uint32_t keysym);
  // 1 left, 2 up, 3 down, 4 right; any other direction as keysym 0. A key-down alone.
  static platform::Data arrowKey(std::uint32_t direction);
  // Option, control and Esc down, then up in the reverse order.
  static platform::Data cmdOptEsc();
  // Type 11, the length, the text's ASCII bytes; a text with any other character goes with
  // length 0 and no bytes.
  static platform::Data command(std::string_view text);
  // Type 12, three zero bytes, then the four values as they are.
  static platform::Data resize(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
};

inline constexpr std::uint32_t kKeysymEscape = 0xFF1B;
inline constexpr std::uint32_t kKeysymTab = 0xFF09;
inline constexpr std::uint32_t kKeysymInsert = 0xFF63;
inline constexpr std::uint32_t kKeysymDelete = 0xFFFF;
inline constexpr std::uint32_t kKeysymBackspace = 0xFF08;

}  // namespace tandor
