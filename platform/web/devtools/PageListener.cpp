#include "platform/web/devtools/PageListener.h"

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {

bool dispatchPageEvent(PageListener& listener, const DevToolsMessage& event) {
  const Json& p = event.params;
  if (event.method == "Page.frameRequestedNavigation") {
    listener.frameRequestedNavigation({textMember(p, "frameId"), textMember(p, "reason"), textMember(p, "url"),
                                       textMember(p, "disposition", "currentTab")});
  } else if (event.method == "Page.frameStartedLoading") {
    listener.frameStartedLoading(textMember(p, "frameId"));
  } else if (event.method == "Page.frameStoppedLoading") {
    listener.frameStoppedLoading(textMember(p, "frameId"));
  } else if (event.method == "Page.frameNavigated") {
    Json frame = objectMember(p, "frame");
    listener.frameNavigated({textMember(frame, "id"), textMember(frame, "parentId"), textMember(frame, "url"),
                             textMember(frame, "unreachableUrl")});
  } else if (event.method == "Page.windowOpen") {
    listener.windowOpen(textMember(p, "url"));
  } else if (event.method == "Page.screencastFrame") {
    listener.screencastFrame({textMember(p, "data"), intMember(p, "sessionId")});
  } else if (event.method == "Page.javascriptDialogOpening") {
    listener.javascriptDialogOpening(
        {textMember(p, "url"), textMember(p, "message"), textMember(p, "type"), textMember(p, "defaultPrompt")});
  } else if (event.method == "Page.javascriptDialogClosed") {
    listener.javascriptDialogClosed();
  } else if (event.method == "Page.fileChooserOpened") {
    listener.fileChooserOpened(intMember(p, "backendNodeId"), textMember(p, "mode") == "selectMultiple");
  } else {
    return false;
  }
  return true;
}

}  // namespace platform::devtools
