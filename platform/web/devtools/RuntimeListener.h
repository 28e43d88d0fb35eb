#pragma once
// The Runtime domain's events that the web view follows: calls of the bindings it installs in
// pages.
#include <string>

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform::devtools {

class RuntimeListener {
 public:
  virtual ~RuntimeListener() = default;
  virtual void bindingCalled(const std::string& /*name*/, const std::string& /*payload*/) {}
};

bool dispatchRuntimeEvent(RuntimeListener& listener, const DevToolsMessage& event);

}  // namespace platform::devtools
