#include "platform/web/devtools/PageListener.h"

namespace platform::devtools {

bool dispatchPageEvent(PageListener& listener, const DevToolsMessage& event) {
  const Json& p = event.params;
  if (event.method == "Page.frameRequestedNavigation") {
    listener.frameRequestedNavigation(
        {p.value("frameId", ""), p.value("reason", ""), p.value("url", ""), p.value("disposition", "currentTab")});
  } else if (event.method == "Page.frameStartedLoading") {
    listener.frameStartedLoading(p.value("frameId", ""));
  } else if (event.method == "Page.frameStoppedLoading") {
    listener.frameStoppedLoading(p.value("frameId", ""));
  } else if (event.method == "Page.frameNavigated") {
    Json frame = p.value("frame", Json::object());
    listener.frameNavigated({frame.value("id", ""), frame.value("parentId", ""), frame.value("url", ""),
                             frame.value("unreachableUrl", "")});
  } else if (event.method == "Page.windowOpen") {
    listener.windowOpen(p.value("url", ""));
  } else if (event.method == "Page.screencastFrame") {
    listener.screencastFrame({p.value("data", ""), p.value("sessionId", 0)});
  } else {
    return false;
  }
  return true;
}

}  // namespace platform::devtools
