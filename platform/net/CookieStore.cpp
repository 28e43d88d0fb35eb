#include "platform/net/CookieStore.h"

#include <algorithm>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/HomeObservers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"
#include "platform/net/Url.h"

namespace platform {
namespace {
std::string bareDomain(const std::string& domain) {
  return text::toLower(!domain.empty() && domain[0] == '.' ? domain.substr(1) : domain);
}

bool sameCookie(const Cookie& a, const Cookie& b) {
  return a.name == b.name && a.path == b.path && bareDomain(a.domain) == bareDomain(b.domain);
}

bool domainMatches(const std::string& host, const std::string& cookieDomain) {
  auto domain = bareDomain(cookieDomain);
  return host == domain || (host.size() > domain.size() && text::endsWith(host, "." + domain));
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (cookiePath.empty() || cookiePath == "/") return true;
  if (!text::startsWith(requestPath, cookiePath)) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

Value encode(const Cookie& c) {
  return Value(Dictionary{{"name", c.name},       {"value", c.value},   {"domain", c.domain},
                          {"path", c.path},       {"version", c.version}, {"secure", c.secure},
                          {"httpOnly", c.httpOnly}, {"expires", *c.expiresDate}});
}

std::optional<Cookie> decode(const Value& v) {
  if (!v.isDictionary() || !v["name"].isString() || !v["expires"].isNumber()) return std::nullopt;
  Cookie c;
  c.name = v["name"].string();
  c.value = v["value"].string();
  c.domain = v["domain"].string();
  c.path = v["path"].string();
  c.version = v["version"].string();
  c.secure = v["secure"].boolValue();
  c.httpOnly = v["httpOnly"].boolValue();
  c.expiresDate = v["expires"].doubleValue();
  return c;
}
}  // namespace

CookieStore& CookieStore::shared() {
  static CookieStore* store = [] {
    auto* s = new CookieStore(AppFolders::library() / "Cookies.plist");
    detail::onHomeChanged([s] { s->setFile(AppFolders::library() / "Cookies.plist"); });
    return s;
  }();
  return *store;
}

CookieStore::CookieStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

void CookieStore::setFile(std::filesystem::path file) {
  std::lock_guard lock(mutex_);
  file_ = std::move(file);
  load();
}

void CookieStore::load() {
  cookies_.clear();
  auto bytes = readFile(file_);
  if (!bytes) return;
  auto value = Value::fromPlist(*bytes);
  if (!value || !value->isArray()) {
    logWarning("ignoring unreadable cookie file " + file_.string());
    return;
  }
  double now = Clock::wallSeconds();
  for (const auto& e : value->array()) {
    if (auto c = decode(e); c && !c->isExpired(now)) cookies_.push_back(*c);
  }
}

void CookieStore::save() const {
  Array saved;
  for (const auto& c : cookies_) {
    if (!c.isSessionOnly()) saved.push_back(encode(c));
  }
  writeFileAtomically(file_, Value(std::move(saved)).toPlist());
}

void CookieStore::setCookie(const Cookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) { return sameCookie(c, cookie); });
  if (!cookie.isExpired(Clock::wallSeconds())) cookies_.push_back(cookie);
  save();
}

void CookieStore::deleteCookie(const Cookie& cookie) {
  std::lock_guard lock(mutex_);
  std::erase_if(cookies_, [&](const Cookie& c) { return sameCookie(c, cookie); });
  save();
}

void CookieStore::deleteAllCookies() {
  std::lock_guard lock(mutex_);
  cookies_.clear();
  save();
}

std::vector<Cookie> CookieStore::cookies() const {
  std::lock_guard lock(mutex_);
  double now = Clock::wallSeconds();
  std::vector<Cookie> out;
  for (const auto& c : cookies_) {
    if (!c.isExpired(now)) out.push_back(c);
  }
  return out;
}

std::vector<Cookie> CookieStore::cookiesForURL(const std::string& url) const {
  auto parsed = Url::parse(url);
  if (!parsed) return {};
  std::vector<Cookie> out;
  for (const auto& c : cookies()) {
    if (!domainMatches(parsed->host(), c.domain)) continue;
    if (!pathMatches(parsed->path(), c.path)) continue;
    if (c.secure && parsed->scheme() != "https") continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace platform
