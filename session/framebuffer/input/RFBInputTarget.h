#pragma once
// Where the event filter's events go: the connection, which writes them as pointer, key and
// ping messages.
#include <cstdint>

#include "platform/ui/Geometry.h"

namespace tandor {

class RFBInputTarget {
 public:
  virtual ~RFBInputTarget() = default;
  virtual void mouseAtButtons(platform::Point location, std::uint32_t buttonMask) = 0;
  virtual void sendKeyPressed(std::uint16_t character, bool pressed) = 0;
  virtual void sendModifierPressed(std::uint32_t modifier, bool pressed) = 0;
  virtual void sendPing() = 0;
  virtual void sendTabKey() = 0;
  virtual void sendEscapeKey() = 0;
  virtual void sendDeleteKeyCode() = 0;
  virtual void sendBackspaceKeyCode() = 0;
  virtual void sendArrowKeyCode(std::uint32_t direction) = 0;
};

}  // namespace tandor
