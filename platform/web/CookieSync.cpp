/*
 * Translates cookies between the engine's JSON and the store's Cookie, and works out what changed
 * between two full listings. Reading and writing mirror each other, so a member left unset on the
 * way in is left out on the way back. The comparison rests on agreed_, the last listing taken,
 * keyed by name, domain and path: changesFrom replaces it, agreesWith only reads it.
 */
#include "platform/web/CookieSync.h"

#include <cmath>

#include "platform/web/devtools/DevToolsMessage.h"

namespace platform {

using devtools::flagMember;
using devtools::numberMember;
using devtools::textMember;

namespace {

// Expiry dates are compared in whole seconds: the engine keeps fractions the store may not.
bool sameCookie(const Cookie& a, const Cookie& b) {
  // A cookie without a date never equals one with a date, while 100.2 and 100.9 both count as 100.
  auto whole = [](const std::optional<double>& d) { return d ? std::optional<double>(std::floor(*d)) : std::nullopt; };
  // Name, domain and path are not compared here, because both callers have already matched them
  // through the key.
  return a.value == b.value && a.secure == b.secure && a.httpOnly == b.httpOnly && a.sameSite == b.sameSite &&
         a.priority == b.priority && a.sourceScheme == b.sourceScheme && a.sourcePort == b.sourcePort &&
         a.partitionTopLevelSite == b.partitionTopLevelSite &&
         a.partitionCrossSiteAncestor == b.partitionCrossSiteAncestor && whole(a.expiresDate) == whole(b.expiresDate);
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
  // The session flag wins over any date given; a missing "expires" reads as -1 and so also leaves
  // the cookie without one.
  if (!flagMember(json, "session") && expires > 0) cookie.expiresDate = expires;
  cookie.sameSite = textMember(json, "sameSite");
  cookie.priority = textMember(json, "priority");
  cookie.sourceScheme = textMember(json, "sourceScheme");
  // -1 stands for no port, which engineCookieParam then leaves out.
  cookie.sourcePort = static_cast<int>(numberMember(json, "sourcePort", -1.0));
  auto key = json.find("partitionKey");
  if (key != json.end() && key->is_object()) {
    cookie.partitionTopLevelSite = textMember(*key, "topLevelSite");
    cookie.partitionCrossSiteAncestor = flagMember(*key, "hasCrossSiteAncestor");
  } else if (key != json.end() && key->is_string()) {
    cookie.partitionTopLevelSite = key->get<std::string>();  // as engines before the key's object name it
  }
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
  if (!cookie.sameSite.empty()) param["sameSite"] = cookie.sameSite;
  if (!cookie.priority.empty()) param["priority"] = cookie.priority;
  if (!cookie.sourceScheme.empty()) param["sourceScheme"] = cookie.sourceScheme;
  if (cookie.sourcePort >= 0) param["sourcePort"] = cookie.sourcePort;
  // Without a top-level site the cookie is unpartitioned, and its ancestor flag is not sent.
  if (!cookie.partitionTopLevelSite.empty()) {
    param["partitionKey"] = {{"topLevelSite", cookie.partitionTopLevelSite},
                             {"hasCrossSiteAncestor", cookie.partitionCrossSiteAncestor}};
  }
  return param;
}

bool CookieSync::agreesWith(const Cookie& cookie) const {
  auto it = agreed_.find({cookie.name, cookie.domain, cookie.path});
  return it != agreed_.end() && sameCookie(it->second, cookie);
}

// Expects the complete listing: whatever is absent counts as removed, so an empty one removes
// everything agreed. With a=1, b=2 agreed, a listing of a=1, c=3 sets c and removes b.
CookieSync::Changes CookieSync::changesFrom(const std::vector<Cookie>& cookies) {
  Changes changes;
  std::map<Key, Cookie> now;
  // Of entries with the same key, the last one wins.
  for (const auto& c : cookies) now[{c.name, c.domain, c.path}] = c;
  for (const auto& [key, cookie] : now) {
    auto it = agreed_.find(key);
    if (it == agreed_.end() || !sameCookie(it->second, cookie)) changes.set.push_back(cookie);
  }
  for (const auto& [key, cookie] : agreed_) {
    if (!now.count(key)) changes.removed.push_back(cookie);
  }
  // Must follow both loops, which still need the previous listing; the same listing passed again
  // then yields no changes.
  agreed_ = std::move(now);
  return changes;
}

}  // namespace platform
