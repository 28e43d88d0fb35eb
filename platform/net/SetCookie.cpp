#include "platform/net/SetCookie.h"

#include <curl/curl.h>
#include <strings.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"

namespace platform {
namespace {
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string defaultPath(const std::string& requestPath) {
  auto slash = requestPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return requestPath.substr(0, slash);
}
}  // namespace

std::optional<Cookie> parseSetCookie(std::string_view header, const Url& requestUrl) {
  auto parts = text::split(header, ";");
  auto nameValue = parts[0];
  auto equals = nameValue.find('=');
  if (equals == std::string::npos) return std::nullopt;
  Cookie cookie;
  cookie.name = text::trimWhitespaceAndNewlines(nameValue.substr(0, equals));
  cookie.value = text::trimWhitespaceAndNewlines(nameValue.substr(equals + 1));
  if (cookie.name.empty()) return std::nullopt;
  cookie.domain = requestUrl.host();
  cookie.path = defaultPath(requestUrl.path());

  std::optional<double> maxAge;
  for (size_t i = 1; i < parts.size(); ++i) {
    auto attribute = text::trimWhitespaceAndNewlines(parts[i]);
    auto eq = attribute.find('=');
    std::string key = text::trimWhitespaceAndNewlines(attribute.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : text::trimWhitespaceAndNewlines(attribute.substr(eq + 1));
    if (equalsIgnoringCase(key, "domain") && !value.empty()) {
      std::string bare = text::toLower(value[0] == '.' ? value.substr(1) : value);
      const auto& host = requestUrl.host();
      if (host != bare && !text::endsWith(host, "." + bare)) return std::nullopt;
      cookie.domain = "." + bare;
    } else if (equalsIgnoringCase(key, "path") && !value.empty() && value[0] == '/') {
      cookie.path = value;
    } else if (equalsIgnoringCase(key, "expires")) {
      time_t t = curl_getdate(value.c_str(), nullptr);
      if (t != -1 && !maxAge) cookie.expiresDate = static_cast<double>(t);
    } else if (equalsIgnoringCase(key, "max-age")) {
      maxAge = Clock::wallSeconds() + text::doubleValue(value);
      cookie.expiresDate = maxAge;
    } else if (equalsIgnoringCase(key, "secure")) {
      cookie.secure = true;
    } else if (equalsIgnoringCase(key, "httponly")) {
      cookie.httpOnly = true;
    }
  }
  return cookie;
}

std::string cookieHeaderValue(const std::vector<Cookie>& cookies) {
  std::string out;
  for (const auto& c : cookies) {
    if (!out.empty()) out += "; ";
    out += c.name + "=" + c.value;
  }
  return out;
}

}  // namespace platform
