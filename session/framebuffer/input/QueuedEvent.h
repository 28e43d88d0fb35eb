#pragma once
// One input event waiting in the event filter's queue.
#include <cstdint>

#include "platform/ui/Geometry.h"
#include "session/input/SessionKeys.h"

namespace tandor {

struct QueuedEvent {
  enum class Type {
    MouseDown,
    MouseUp,
    KeyDown,
    KeyUp,
    ModifierDown,
    ModifierUp,
    Ping,
    Tab,
    Esc,
    Delete,
    Backspace,
    SpecialKey
  };

  Type type = Type::Ping;
  int button = 0;  // 1..7 for pointer events; 4 and 5 the wheel up and down, 6 and 7 left and right
  platform::Point location;
  std::uint16_t character = 0;
  std::uint16_t characterIgnoringModifiers = 0;
  std::uint32_t modifier = 0;  // the modifier flag, or a special key's code

  static QueuedEvent mouse(bool down, int button, platform::Point location) {
    return {.type = down ? Type::MouseDown : Type::MouseUp, .button = button, .location = location};
  }
  static QueuedEvent key(bool down, std::uint16_t character, std::uint16_t characterIgnoringModifiers) {
    return {.type = down ? Type::KeyDown : Type::KeyUp,
            .character = character,
            .characterIgnoringModifiers = characterIgnoringModifiers};
  }
  static QueuedEvent modifierEvent(bool down, std::uint32_t flag) {
    return {.type = down ? Type::ModifierDown : Type::ModifierUp, .modifier = flag};
  }
  static QueuedEvent simple(Type type, std::uint32_t code = 0) { return {.type = type, .modifier = code}; }
};

}  // namespace tandor
