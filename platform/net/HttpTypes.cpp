/*
 * Looks up headers by name and reads the type and length of an answer from them.
 */
#include "platform/net/HttpTypes.h"

#include <strings.h>

#include "platform/foundation/Text.h"

namespace platform {

std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name) {
  std::optional<std::string> found;
  for (const auto& [k, v] : headers) {
    // The lengths are compared first, or "Content" would match "Content-Type". There is no early
    // exit, so a later duplicate wins.
    if (k.size() == name.size() && ::strncasecmp(k.data(), name.data(), name.size()) == 0) found = v;
  }
  return found;
}

std::string HttpResponse::mimeType() const {
  auto type = header("Content-Type");
  if (!type) return {};
  // "Text/HTML; charset=utf-8" gives "text/html".
  return text::toLower(text::trimWhitespaceAndNewlines(type->substr(0, type->find(';'))));
}

long long HttpResponse::expectedContentLength() const {
  auto length = header("Content-Length");
  if (!length) return -1;
  auto trimmed = text::trimWhitespaceAndNewlines(*length);
  // Digits only: "-5" or "12, 12" counts as unknown.
  if (trimmed.empty() || trimmed.find_first_not_of("0123456789") != std::string::npos) return -1;
  return text::integerValue(trimmed);
}

}  // namespace platform
