#include "media/FileURL.h"

#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"

namespace tandor {

namespace {
constexpr std::string_view kFileScheme = "file://";
}

std::string fileURL(const std::string& path) {
  std::vector<std::string> parts = platform::text::split(path, "/");
  for (auto& part : parts) part = platform::percentEncodeQueryComponent(part);
  return std::string(kFileScheme) + platform::text::join(parts, "/");
}

std::optional<std::string> pathOfFileURL(const std::string& url) {
  if (!url.starts_with(kFileScheme)) return std::nullopt;
  std::string rest = url.substr(kFileScheme.size());
  // "file://localhost/path" names the same file as "file:///path".
  if (rest.starts_with("localhost/")) rest.erase(0, 9);
  return platform::percentDecode(rest);
}

}  // namespace tandor
