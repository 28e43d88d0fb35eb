#include "platform/media/MediaAddress.h"

#include <string_view>

#include "platform/foundation/Text.h"
#include "platform/net/PercentEncoding.h"

namespace platform {

namespace {
constexpr std::string_view kFileScheme = "file://";
}

std::string localPathOf(const std::string& contentURL) {
  if (contentURL.starts_with("/")) return contentURL;
  if (text::toLower(std::string_view(contentURL).substr(0, kFileScheme.size())) != kFileScheme) return {};
  std::string_view rest = std::string_view(contentURL).substr(kFileScheme.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  // The host comes before the path: none and "localhost" name this machine, any other host
  // ("file://relative/x.mp4" too) another one, whose files are not here.
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) return {};
  const std::string host = text::toLower(rest.substr(0, slash));
  if (!host.empty() && host != "localhost") return {};
  auto path = percentDecode(rest.substr(slash));
  return path ? *path : std::string();
}

std::string mediaInputOf(const std::string& contentURL) {
  std::string path = localPathOf(contentURL);
  return path.empty() ? contentURL : path;
}

}  // namespace platform
