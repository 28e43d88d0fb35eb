#pragma once
// The Fetch domain's one event, a request held by the engine until it is continued, fulfilled
// or failed, as a typed call.
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"
#include "platform/web/devtools/DevToolsMessage.h"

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

class FetchListener {
 public:
  virtual ~FetchListener() = default;
  virtual void requestPaused(const PausedRequest&) {}
};

bool dispatchFetchEvent(FetchListener& listener, const DevToolsMessage& event);

// Headers as the Fetch domain writes them: an array of {"name", "value"} objects.
Json headerEntries(const HttpHeaders& headers);

}  // namespace platform::devtools
