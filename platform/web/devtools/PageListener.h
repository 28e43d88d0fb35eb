#pragma once
// The Page domain's events that the web view follows, as typed calls.
#include <string>

#include "platform/web/devtools/ProtocolTypes.h"

namespace platform::devtools {

// A navigation that a page itself asks for (a link, a form, a script), before it starts.
struct RequestedNavigation {
  std::string frameId;
  std::string reason;  // "anchorClick", "formSubmissionPost", "scriptInitiated", ...
  std::string url;
  std::string disposition;  // "currentTab", "newTab", "newWindow", "download"
};

struct NavigatedFrame {
  std::string id;
  std::string parentId;  // empty for the main frame
  std::string url;
  std::string unreachableUrl;  // set when an error page stands for this address
};

// One picture of the page that the engine painted, while the page's pictures are streamed.
struct ScreencastFrame {
  std::string data;   // the picture's bytes, base64
  int sessionId = 0;  // acknowledged so that the engine sends the next one
};

// A dialog the page opened (alert, confirm, prompt, beforeunload): the page waits for its answer.
struct JavaScriptDialog {
  std::string url;
  std::string message;
  std::string type;
  std::string defaultPrompt;
};

class PageListener {
 public:
  virtual ~PageListener() = default;
  virtual void frameRequestedNavigation(const RequestedNavigation&) {}
  virtual void frameStartedLoading(const std::string& /*frameId*/) {}
  virtual void frameStoppedLoading(const std::string& /*frameId*/) {}
  virtual void frameNavigated(const NavigatedFrame&) {}
  virtual void windowOpen(const std::string& /*url*/) {}
  virtual void screencastFrame(const ScreencastFrame&) {}
  virtual void javascriptDialogOpening(const JavaScriptDialog&) {}
  // The dialog went without an answer from here (the page navigated away, the engine closed it).
  virtual void javascriptDialogClosed() {}
  // A file field asks for files (the engine's own chooser held back): `multiple` for several,
  // the field named by its DOM node for the answer.
  virtual void fileChooserOpened(int /*backendNodeId*/, bool /*multiple*/) {}
};

// Hands a Page event to the listener; false when the event is not one of them.
bool dispatchPageEvent(PageListener& listener, const DevToolsMessage& event);

}  // namespace platform::devtools
