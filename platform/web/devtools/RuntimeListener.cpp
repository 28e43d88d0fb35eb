#include "platform/web/devtools/RuntimeListener.h"

namespace platform::devtools {

bool dispatchRuntimeEvent(RuntimeListener& listener, const DevToolsMessage& event) {
  if (event.method != "Runtime.bindingCalled") return false;
  listener.bindingCalled(event.params.value("name", ""), event.params.value("payload", ""));
  return true;
}

}  // namespace platform::devtools
