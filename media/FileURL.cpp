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

}  // namespace tandor
