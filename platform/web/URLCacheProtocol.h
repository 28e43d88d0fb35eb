#pragma once
// A cache that the web views consult for every sub-resource of a page (the data-saving cache):
// a request it answers never reaches the network, and responses that reach the network are
// offered to it.
#include <optional>
#include <string>

#include "platform/net/HttpTypes.h"
#include "platform/web/URLRequest.h"

namespace platform {

struct CachedURLResponse {
  HttpResponse response;
  std::string data;
};

class URLCacheProtocol {
 public:
  virtual ~URLCacheProtocol() = default;
  virtual std::optional<CachedURLResponse> cachedResponseForRequest(const URLRequest& request) = 0;
  virtual void storeCachedResponse(const CachedURLResponse& response, const URLRequest& request) = 0;
};

}  // namespace platform
