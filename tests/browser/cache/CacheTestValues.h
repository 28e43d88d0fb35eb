#pragma once
// What the cache tests share: the moment they take as now, and a page's sub-resource request.
#include <string>

#include "platform/net/URLRequest.h"

namespace cachetests {

// Sun, 06 Nov 1994 08:49:37 GMT, in seconds since 1970.
inline constexpr double kNow = 784111777;

// A request for `url` made by the page "http://site.test/page.html".
inline platform::URLRequest request(const std::string& url) {
  platform::URLRequest r;
  r.url = url;
  r.mainDocumentURL = "http://site.test/page.html";
  return r;
}

}  // namespace cachetests
