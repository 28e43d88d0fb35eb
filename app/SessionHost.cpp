#include "app/SessionHost.h"

#include "app/BareFramebufferSessionHost.h"
#include "app/BareSessionHost.h"
#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

std::unique_ptr<SessionHost> makeSessionHost(const std::string& address,
                                             const std::optional<std::filesystem::path>& snapshot) {
  auto& defaults = platform::UserDefaults::standard();
  if (defaults.objectForKey(QuilmFlashEngineV2) && defaults.integerForKey(QuilmFlashEngineV2) == 0) {
    return std::make_unique<BareFramebufferSessionHost>(address, snapshot);
  }
  return std::make_unique<BareSessionHost>(address, snapshot);
}

}  // namespace tandor
