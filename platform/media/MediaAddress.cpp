#include "platform/media/MediaAddress.h"

#include <string_view>

#include "platform/net/PercentEncoding.h"

namespace platform {

namespace {
constexpr std::string_view kFileScheme = "file://";
}

std::string localPathOf(const std::string& contentURL) {
  if (contentURL.starts_with("/")) return contentURL;
  if (!contentURL.starts_with(kFileScheme)) return {};
  std::string_view rest = std::string_view(contentURL).substr(kFileScheme.size());
  // "file://localhost/path" names the same file as "file:///path".
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  auto path = percentDecode(rest);
  return path && path->starts_with("/") ? *path : std::string();
}

std::string mediaInputOf(const std::string& contentURL) {
  std::string path = localPathOf(contentURL);
  return path.empty() ? contentURL : path;
}

}  // namespace platform
