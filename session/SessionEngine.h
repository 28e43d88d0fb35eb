#pragma once
// Which engine a new session uses: the framebuffer engine only when the user default
// `QuilmFlashEngineV2` is stored as 0; absent or any other value means the newer engine.
#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

inline bool framebufferEngineChosen() {
  const auto& defaults = platform::UserDefaults::standard();
  return defaults.objectForKey(QuilmFlashEngineV2) && defaults.integerForKey(QuilmFlashEngineV2) == 0;
}

}  // namespace tandor
