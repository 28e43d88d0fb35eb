#pragma once
// The Runtime domain's events that the web view follows: calls of the bindings it installs in
// pages, and new script contexts (a new document has come in).
#include <string>

#include "platform/web/devtools/ProtocolTypes.h"

namespace platform::devtools {

class RuntimeListener {
 public:
  virtual ~RuntimeListener() = default;
  virtual void bindingCalled(const std::string& /*name*/, const std::string& /*payload*/) {}
  virtual void executionContextCreated(const std::string& /*frameId*/) {}
};

bool dispatchRuntimeEvent(RuntimeListener& listener, const DevToolsMessage& event);

}  // namespace platform::devtools
