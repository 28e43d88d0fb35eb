#include "platform/net/SetCookie.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <strings.h>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "platform/net/PublicSuffix.h"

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

bool isIpAddress(const std::string& host) {
  unsigned char address[16];
  return ::inet_pton(AF_INET, host.c_str(), address) == 1 || host.find(':') != std::string::npos;
}

// Max-Age: an optional "-" and digits; anything else is not a number and is ignored.
std::optional<double> maxAgeSeconds(const std::string& value) {
  std::string_view digits = value;
  if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
  return text::doubleValue(value);
}

// The SameSite value in its usual spelling; empty when unknown.
std::string sameSiteValue(const std::string& value) {
  for (const char* known : {"Strict", "Lax", "None"}) {
    if (equalsIgnoringCase(value, known)) return known;
  }
  return {};
}

// Applies a Domain attribute: a domain cookie for the request's host or one of its parents,
// host-only when it names the host itself. False when the cookie must be refused: another
// site's domain, or a public suffix that is not the host itself.
bool applyDomain(Cookie& cookie, const std::string& value, const std::string& host) {
  std::string bare = text::toLower(value[0] == '.' ? value.substr(1) : value);
  if (bare.empty()) return true;
  if (host == bare) {
    if (!isIpAddress(host) && !isPublicSuffix(bare)) cookie.domain = "." + bare;
    return true;
  }
  if (isIpAddress(host) || !text::endsWith(host, "." + bare)) return false;
  if (isPublicSuffix(bare)) return false;
  cookie.domain = "." + bare;
  return true;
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
  cookie.domain = requestUrl.host();  // host-only unless a Domain attribute widens it
  cookie.path = defaultPath(requestUrl.path());

  std::optional<double> maxAge;
  for (size_t i = 1; i < parts.size(); ++i) {
    auto attribute = text::trimWhitespaceAndNewlines(parts[i]);
    auto eq = attribute.find('=');
    std::string key = text::trimWhitespaceAndNewlines(attribute.substr(0, eq));
    std::string value = eq == std::string::npos ? "" : text::trimWhitespaceAndNewlines(attribute.substr(eq + 1));
    if (equalsIgnoringCase(key, "domain") && !value.empty()) {
      if (!applyDomain(cookie, value, requestUrl.host())) return std::nullopt;
    } else if (equalsIgnoringCase(key, "path") && !value.empty() && value[0] == '/') {
      cookie.path = value;
    } else if (equalsIgnoringCase(key, "expires")) {
      time_t t = curl_getdate(value.c_str(), nullptr);
      if (t != -1 && !maxAge) cookie.expiresDate = static_cast<double>(t);
    } else if (equalsIgnoringCase(key, "max-age")) {
      if (auto seconds = maxAgeSeconds(value)) {
        maxAge = Clock::wallSeconds() + *seconds;
        cookie.expiresDate = maxAge;
      }
    } else if (equalsIgnoringCase(key, "secure")) {
      cookie.secure = true;
    } else if (equalsIgnoringCase(key, "httponly")) {
      cookie.httpOnly = true;
    } else if (equalsIgnoringCase(key, "samesite")) {
      cookie.sameSite = sameSiteValue(value);
    }
  }
  if (!cookie.isStorable()) return std::nullopt;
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
