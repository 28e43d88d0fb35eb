#pragma once
// A request as the web view, its delegate and the URL cache see it.
#include <string>

#include "platform/net/HttpTypes.h"

namespace platform {

// How a request may use cached data, numbered as the platform numbers them.
enum class URLRequestCachePolicy {
  UseProtocolCachePolicy = 0,
  // A reload that ignores the local cache: nothing is looked up or stored.
  ReloadIgnoringLocalCacheData = 1,
  // The same, past any cache on the way as well.
  ReloadIgnoringLocalAndRemoteCacheData = 4,
};

struct URLRequest {
  std::string url;
  std::string method = "GET";
  HttpHeaders headers;
  std::string body;
  // The address of the page's main document that the load belongs to; for a main-frame
  // navigation, the address being loaded.
  std::string mainDocumentURL;
  // A page asked for a new window (window.open, target=_blank); the web view opens none itself.
  bool opensNewWindow = false;
  URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
  // Whether the cache may neither answer nor keep this request's response.
  bool ignoresLocalCache() const {
    return cachePolicy == URLRequestCachePolicy::ReloadIgnoringLocalCacheData ||
           cachePolicy == URLRequestCachePolicy::ReloadIgnoringLocalAndRemoteCacheData;
  }
};

// How a navigation came about, numbered as the platform numbers them.
enum class NavigationType { LinkClicked = 0, Other = 5 };

}  // namespace platform
