#include "platform/web/DocumentResponse.h"

#include <algorithm>
#include <array>
#include <string>

namespace platform {

namespace {

std::string lowerTrimmed(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  auto first = text.find_first_not_of(" \t");
  auto last = text.find_last_not_of(" \t");
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

bool isShownAsPage(const HttpHeaders& headers) {
  if (auto disposition = findHeader(headers, "Content-Disposition")) {
    if (lowerTrimmed(*disposition).starts_with("attachment")) return false;
  }
  std::string type = lowerTrimmed(findHeader(headers, "Content-Type").value_or(""));
  type = lowerTrimmed(type.substr(0, type.find(';')));
  if (type.empty() || type.starts_with("text/")) return true;
  static const std::array<const char*, 13> shown = {"application/xhtml+xml",
                                                    "application/xml",
                                                    "application/json",
                                                    "application/javascript",
                                                    "image/png",
                                                    "image/jpeg",
                                                    "image/gif",
                                                    "image/webp",
                                                    "image/bmp",
                                                    "image/svg+xml",
                                                    "image/x-icon",
                                                    "image/vnd.microsoft.icon",
                                                    "image/avif"};
  return std::find(shown.begin(), shown.end(), type) != shown.end();
}

}  // namespace platform
