#pragma once
// The Network domain's events that the web view follows, as typed calls.
#include <string>
#include <vector>

#include "platform/web/devtools/ProtocolTypes.h"

namespace platform::devtools {

struct LoadingFailure {
  std::string requestId;
  std::string errorText;  // the engine's net error name, "net::ERR_NAME_NOT_RESOLVED"
  bool canceled = false;
};

class NetworkListener {
 public:
  virtual ~NetworkListener() = default;
  virtual void loadingFailed(const LoadingFailure&) {}
  // An answer came with "Set-Cookie" headers: the engine's cookies may have changed.
  virtual void cookiesReceived() {}
  // The engine's cookie objects that went out with a request (those it held back left out).
  virtual void cookiesSent(const std::vector<Json>&) {}
};

bool dispatchNetworkEvent(NetworkListener& listener, const DevToolsMessage& event);

}  // namespace platform::devtools
