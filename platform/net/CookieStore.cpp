#include "platform/net/CookieStore.h"

#include <algorithm>
#include <mutex>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/HomeObservers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SavedFiles.h"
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

bool domainMatches(const std::string& host, const Cookie& cookie) {
  auto domain = bareDomain(cookie.domain);
  if (host == domain) return true;
  return !cookie.isHostOnly() && host.size() > domain.size() && text::endsWith(host, "." + domain);
}

bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (cookiePath.empty() || cookiePath == "/") return true;
  if (!text::startsWith(requestPath, cookiePath)) return false;
  return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// Keeps the cookie limits: `cookies` is ordered from the least to the most recently set, and
// `added` (a domain's bare name) is the domain of the cookie just set, if any.
void dropOldestBeyondLimits(std::vector<Cookie>& cookies, const std::string& added) {
  if (!added.empty()) {
    std::size_t ofDomain = 0;
    for (const auto& c : cookies) ofDomain += bareDomain(c.domain) == added;
    for (auto it = cookies.begin(); ofDomain > kMaxCookiesPerDomain && it != cookies.end();) {
      if (bareDomain(it->domain) == added) {
        it = cookies.erase(it);
        --ofDomain;
      } else {
        ++it;
      }
    }
  }
  if (cookies.size() > kMaxCookies) {
    cookies.erase(cookies.begin(), cookies.begin() + static_cast<std::ptrdiff_t>(cookies.size() - kMaxCookies));
  }
}

Value encode(const Cookie& c) {
  return Value(Dictionary{{"name", c.name},         {"value", c.value},       {"domain", c.domain},
                          {"path", c.path},         {"version", c.version},   {"secure", c.secure},
                          {"httpOnly", c.httpOnly}, {"sameSite", c.sameSite}, {"expires", *c.expiresDate}});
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
  c.sameSite = v["sameSite"].string();
  c.expiresDate = v["expires"].doubleValue();
  return c;
}
}  // namespace

// Kept apart from the store so that a save scheduled on the run loop can outlive the store.
struct CookieStore::State {
  std::mutex mutex;
  std::filesystem::path file;
  std::vector<Cookie> cookies;
  bool dirty = false;
  bool saveScheduled = false;
  std::function<void()> changeHandler;
  // Held while a snapshot is taken and written, so that the newest snapshot is written last.
  std::mutex writing;

  void load() {
    cookies.clear();
    dirty = false;
    auto value = readSavedPropertyList(file, [](const Value& root) { return root.isArray(); });
    if (!value) return;
    double now = Clock::wallSeconds();
    for (const auto& e : value->array()) {
      if (auto c = decode(e); c && !c->isExpired(now)) cookies.push_back(*c);
    }
    dropOldestBeyondLimits(cookies, {});
  }

  // Call with `mutex` held; answers whether the caller must schedule the save.
  bool markChanged() {
    dirty = true;
    if (saveScheduled) return false;
    saveScheduled = true;
    return true;
  }

  static void scheduleSave(const std::shared_ptr<State>& state) {
    RunLoop::main().performOnMainThread([state] { state->save(); });
  }

  bool save() {
    std::lock_guard writeLock(writing);
    Array saved;
    std::filesystem::path target;
    {
      std::lock_guard lock(mutex);
      saveScheduled = false;
      if (!dirty) return true;
      for (const auto& c : cookies) {
        if (!c.isSessionOnly()) saved.push_back(encode(c));
      }
      target = file;
      dirty = false;
    }
    if (writeFileAtomically(target, Value(std::move(saved)).toPlist())) return true;
    std::lock_guard lock(mutex);
    if (file == target) dirty = true;
    return false;
  }
};

CookieStore& CookieStore::shared() {
  static CookieStore* store = [] {
    auto* s = new CookieStore(AppFolders::library() / "Cookies.plist");
    detail::onHomeChanged([s] { s->setFile(AppFolders::library() / "Cookies.plist"); });
    return s;
  }();
  return *store;
}

CookieStore::CookieStore(std::filesystem::path file) : state_(std::make_shared<State>()) {
  state_->file = std::move(file);
  state_->load();
}

CookieStore::~CookieStore() { flush(); }

bool CookieStore::flush() { return state_->save(); }

void CookieStore::setFile(std::filesystem::path file) {
  flush();
  std::lock_guard lock(state_->mutex);
  state_->file = std::move(file);
  state_->load();
}

void CookieStore::change(const std::function<void(std::vector<Cookie>&)>& edit) {
  bool schedule;
  std::function<void()> changed;
  {
    std::lock_guard lock(state_->mutex);
    edit(state_->cookies);
    schedule = state_->markChanged();
    changed = state_->changeHandler;
  }
  if (schedule) State::scheduleSave(state_);
  if (changed) changed();
}

void CookieStore::setChangeHandler(std::function<void()> handler) {
  std::lock_guard lock(state_->mutex);
  state_->changeHandler = std::move(handler);
}

bool Cookie::isStorable() const {
  for (const std::string* s : {&name, &value, &domain, &path, &version, &sameSite}) {
    if (!text::isValidUtf8(*s) || s->find('\0') != std::string::npos) return false;
  }
  return true;
}

void CookieStore::setCookie(const Cookie& cookie) {
  if (!cookie.isStorable()) {
    logWarning("refusing cookie " + cookie.name + " that the cookie file cannot keep");
    return;
  }
  if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes) {
    logWarning("refusing cookie " + cookie.name.substr(0, 64) + " longer than " + std::to_string(kMaxCookieBytes) +
               " bytes");
    return;
  }
  change([&](std::vector<Cookie>& cookies) {
    std::erase_if(cookies, [&](const Cookie& c) { return sameCookie(c, cookie); });
    if (cookie.isExpired(Clock::wallSeconds())) return;
    cookies.push_back(cookie);
    dropOldestBeyondLimits(cookies, bareDomain(cookie.domain));
  });
}

void CookieStore::deleteCookie(const Cookie& cookie) {
  change([&](std::vector<Cookie>& cookies) {
    std::erase_if(cookies, [&](const Cookie& c) { return sameCookie(c, cookie); });
  });
}

void CookieStore::deleteAllCookies() {
  change([](std::vector<Cookie>& cookies) { cookies.clear(); });
}

std::vector<Cookie> CookieStore::cookies() const {
  std::lock_guard lock(state_->mutex);
  double now = Clock::wallSeconds();
  std::vector<Cookie> out;
  for (const auto& c : state_->cookies) {
    if (!c.isExpired(now)) out.push_back(c);
  }
  return out;
}

std::vector<Cookie> CookieStore::cookiesForURL(const std::string& url) const {
  auto parsed = Url::parse(url);
  if (!parsed) return {};
  std::vector<Cookie> out;
  for (const auto& c : cookies()) {
    if (!domainMatches(parsed->host(), c)) continue;
    if (!pathMatches(parsed->path(), c.path)) continue;
    if (c.secure && parsed->scheme() != "https") continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace platform
