#include "platform/web/devtools/RuntimeListener.h"

namespace platform::devtools {

bool dispatchRuntimeEvent(RuntimeListener& listener, const DevToolsMessage& event) {
  if (event.method != "Runtime.bindingCalled") return false;
  listener.bindingCalled(textMember(event.params, "name"), textMember(event.params, "payload"));
  return true;
}

}  // namespace platform::devtools
