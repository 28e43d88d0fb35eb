#pragma once
// The key-input protocol: a responder that takes typed text. A view that adopts it raises the
// keyboard when it becomes first responder; the keyboard (or a test) types into it.
#include <string>

namespace platform {

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  virtual bool hasText() const = 0;
  virtual void insertText(const std::string& text) = 0;
  virtual void deleteBackward() = 0;
  // Whether the on-screen keyboard rises for it even with a hardware keyboard attached (a view
  // whose keyboard is part of what it shows).
  virtual bool showsKeyboardBesideHardwareKeyboard() const { return false; }
};

}  // namespace platform
