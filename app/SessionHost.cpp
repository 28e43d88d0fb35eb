#include "app/SessionHost.h"

#include "app/FramebufferSessionHost.h"
#include "app/RemoteSessionHost.h"
#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

std::unique_ptr<SessionHost> makeSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame,
                                             const std::optional<std::filesystem::path>& snapshot) {
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.objectForKey(QuilmFlashEngineV2) && defaults.integerForKey(QuilmFlashEngineV2) == 0) {
    return std::make_unique<FramebufferSessionHost>(std::move(tab), frame, snapshot);
  }
  return std::make_unique<RemoteSessionHost>(std::move(tab), frame, snapshot);
}

}  // namespace tandor
