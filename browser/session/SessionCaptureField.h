#pragma once
// The off-screen field that captures the keyboard's typing for the framebuffer engine's session
// (SessionKeyInput reads its text). The desktop's keys that a session takes beyond text (the
// arrows, Tab, Escape, Delete, Home, End, the page keys: desktopSessionKey) go to `onSessionKey`
// rather than moving the field's caret; the rest edit the field as in any field.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/TextField.h"

namespace tandor {

class SessionCaptureField : public platform::TextField {
 public:
  using TextField::TextField;

  // Takes the character code that desktopSessionKey gives the key.
  std::function<void(std::uint32_t character)> onSessionKey;

  bool keyDown(const std::string& key, platform::KeyModifiers modifiers) override;
};

}  // namespace tandor
