#pragma once
// The Fetch domain's one event, a request held by the engine until it is continued, fulfilled
// or failed, as a typed call.
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"
#include "platform/web/devtools/ProtocolTypes.h"

namespace platform::devtools {

struct PausedRequest {
  std::string requestId;  // the Fetch domain's id, for the answer
  std::string networkId;  // the Network domain's id of the same request
  std::string frameId;
  std::string resourceType;  // "Document", "Image", "Script", ...
  HttpRequest request;
  // Set at the response stage: the status and headers of the answer.
  std::optional<int> responseStatusCode;
  HttpHeaders responseHeaders;
  std::string responseErrorReason;

  bool atResponseStage() const { return responseStatusCode.has_value() || !responseErrorReason.empty(); }
};

// A server asks for a name and password (HTTP authentication) before it answers a request.
struct AuthChallenge {
  std::string requestId;  // the Fetch domain's id, for the answer
  std::string url;        // the request's
  std::string origin;     // who asks: "http://host:port"
  std::string scheme;     // "basic", "digest", ...
  std::string realm;
  bool proxy = false;  // a proxy asks, not the server
};

class FetchListener {
 public:
  virtual ~FetchListener() = default;
  virtual void requestPaused(const PausedRequest&) {}
  virtual void authRequired(const AuthChallenge&) {}
};

bool dispatchFetchEvent(FetchListener& listener, const DevToolsMessage& event);

// Headers as the Fetch domain writes them: an array of {"name", "value"} objects.
Json headerEntries(const HttpHeaders& headers);

}  // namespace platform::devtools
