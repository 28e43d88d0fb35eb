/*
 * Builds the host for one tab's session, asking at each call which engine is chosen and handing
 * tab, frame and snapshot path to the matching class.
 */
#include "app/SessionHost.h"

#include "app/FramebufferSessionHost.h"
#include "app/RemoteSessionHost.h"
#include "session/SessionEngine.h"

namespace tandor {

std::unique_ptr<SessionHost> makeSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame,
                                             const std::optional<std::filesystem::path>& snapshot) {
  if (framebufferEngineChosen()) {
    return std::make_unique<FramebufferSessionHost>(std::move(tab), frame, snapshot);
  }
  return std::make_unique<RemoteSessionHost>(std::move(tab), frame, snapshot);
}

}  // namespace tandor
