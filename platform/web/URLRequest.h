#pragma once
// A request as the web view and its delegate see it.
#include <string>

#include "platform/net/HttpTypes.h"

namespace platform {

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

  std::optional<std::string> header(std::string_view name) const { return findHeader(headers, name); }
};

// How a navigation came about, numbered as the platform numbers them.
enum class NavigationType { LinkClicked = 0, Other = 5 };

}  // namespace platform
