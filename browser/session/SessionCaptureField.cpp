/*
 * Offers each key press to the session first; without a session code or a callback it edits the
 * field.
 */
#include "browser/session/SessionCaptureField.h"

#include "session/input/DesktopSessionKeys.h"

namespace tandor {

bool SessionCaptureField::keyDown(const std::string& key, platform::KeyModifiers modifiers) {
  if (auto character = desktopSessionKey(key); character && onSessionKey) {
    onSessionKey(*character);
    return true;
  }
  return TextField::keyDown(key, modifiers);
}

}  // namespace tandor
