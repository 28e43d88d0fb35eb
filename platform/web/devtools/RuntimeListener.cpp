/*
 * Turns an engine event into a typed call on the listener, chosen by the event's method name;
 * false tells the caller that the event was neither of the two handled here.
 */
#include "platform/web/devtools/RuntimeListener.h"

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {

bool dispatchRuntimeEvent(RuntimeListener& listener, const DevToolsMessage& event) {
  if (event.method == "Runtime.bindingCalled") {
    listener.bindingCalled(textMember(event.params, "name"), textMember(event.params, "payload"));
    return true;
  }
  if (event.method == "Runtime.executionContextCreated") {
    Json context = objectMember(event.params, "context");
    listener.executionContextCreated(textMember(objectMember(context, "auxData"), "frameId"));
    return true;
  }
  return false;
}

}  // namespace platform::devtools
