#pragma once
// The session's key toolbar, shown above the system keyboard as the keyboard view's accessory:
// left and up arrows, " esc " and " tab ", a flexible space, down and right arrows. The arrows
// send their key at touch-down and repeat until the finger lifts.
#include <memory>

#include "platform/ui/Toolbar.h"

namespace tandor {

class SessionKeys;

class KeyToolbar {
 public:
  KeyToolbar() = delete;

  static constexpr double kHeight = 44;

  // A toolbar `width` points wide whose buttons press `keys`.
  static std::shared_ptr<platform::Toolbar> make(double width, SessionKeys& keys);
};

}  // namespace tandor
