#include "platform/web/CookieSync.h"

#include <cmath>

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform {

using devtools::textMember;
using devtools::flagMember;
using devtools::numberMember;

namespace {

// Expiry dates are compared in whole seconds: the engine keeps fractions the store may not.
bool sameCookie(const Cookie& a, const Cookie& b) {
  auto whole = [](const std::optional<double>& d) { return d ? std::optional<double>(std::floor(*d)) : std::nullopt; };
  return a.value == b.value && a.secure == b.secure && a.httpOnly == b.httpOnly &&
         whole(a.expiresDate) == whole(b.expiresDate);
}

}  // namespace

Cookie cookieFromEngine(const devtools::Json& json) {
  Cookie cookie;
  cookie.name = textMember(json, "name");
  cookie.value = textMember(json, "value");
  cookie.domain = textMember(json, "domain");
  cookie.path = textMember(json, "path", "/");
  cookie.secure = flagMember(json, "secure");
  cookie.httpOnly = flagMember(json, "httpOnly");
  double expires = numberMember(json, "expires", -1.0);
  if (!flagMember(json, "session") && expires > 0) cookie.expiresDate = expires;
  return cookie;
}

devtools::Json engineCookieParam(const Cookie& cookie) {
  devtools::Json param = {{"name", cookie.name},
                          {"value", cookie.value},
                          {"path", cookie.path},
                          {"secure", cookie.secure},
                          {"httpOnly", cookie.httpOnly}};
  if (cookie.domain.starts_with(".")) {
    param["domain"] = cookie.domain;
  } else {
    // Without a domain the engine keeps the cookie for exactly the host of the address.
    param["url"] = std::string(cookie.secure ? "https://" : "http://") + cookie.domain + cookie.path;
  }
  if (cookie.expiresDate) param["expires"] = *cookie.expiresDate;
  return param;
}

bool CookieSync::agreesWith(const Cookie& cookie) const {
  auto it = agreed_.find({cookie.name, cookie.domain, cookie.path});
  return it != agreed_.end() && sameCookie(it->second, cookie);
}

CookieSync::Changes CookieSync::changesFrom(const std::vector<Cookie>& cookies) {
  Changes changes;
  std::map<Key, Cookie> now;
  for (const auto& c : cookies) now[{c.name, c.domain, c.path}] = c;
  for (const auto& [key, cookie] : now) {
    auto it = agreed_.find(key);
    if (it == agreed_.end() || !sameCookie(it->second, cookie)) changes.set.push_back(cookie);
  }
  for (const auto& [key, cookie] : agreed_) {
    if (!now.count(key)) changes.removed.push_back(cookie);
  }
  agreed_ = std::move(now);
  return changes;
}

}  // namespace platform
