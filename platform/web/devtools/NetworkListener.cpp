#include "platform/web/devtools/NetworkListener.h"

namespace platform::devtools {

bool dispatchNetworkEvent(NetworkListener& listener, const DevToolsMessage& event) {
  if (event.method != "Network.loadingFailed") return false;
  const Json& p = event.params;
  listener.loadingFailed({p.value("requestId", ""), p.value("errorText", ""), p.value("canceled", false)});
  return true;
}

}  // namespace platform::devtools
