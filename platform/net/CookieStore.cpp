#include "platform/net/CookieStore.h"

#include <strings.h>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include <list>
#include <unordered_map>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/HomeObservers.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SavedFiles.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"
#include "platform/net/Url.h"

namespace platform {
namespace {

// Why the store does not take `cookie`, if it does not.
std::optional<std::string> refusal(const Cookie& cookie) {
  if (!cookie.isStorable()) return " that the cookie file cannot keep";
  if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes) {
    return " longer than " + std::to_string(kMaxCookieBytes) + " bytes";
  }
  return std::nullopt;
}

std::string bareDomain(const std::string& domain) {
  return text::toLower(!domain.empty() && domain[0] == '.' ? domain.substr(1) : domain);
}

// Whether `domain` (with or without its leading ".") is `bare` (lower case), without copying.
bool domainIs(const std::string& domain, const std::string& bare) {
  std::size_t skip = !domain.empty() && domain[0] == '.' ? 1 : 0;
  return domain.size() - skip == bare.size() && strncasecmp(domain.c_str() + skip, bare.c_str(), bare.size()) == 0;
}

// The saves of every store, one after another, off the main thread, each a moment after the
// change that asked for it. It ends as the program exits, before the statics made before it
// (those of the file writes among them): the saves still waiting are written at once and its
// worker is joined; a save asked for after that is written at once by the caller.
class SaveQueue {
 public:
  // Runs `save` after `delay`, or at once when the program ends meanwhile.
  void saveAfter(std::chrono::milliseconds delay, std::function<void()> save) {
    std::unique_lock lock(mutex_);
    if (!queue_) {
      lock.unlock();
      return save();
    }
    queue_->async([this, delay, save = std::move(save)] {
      {
        std::unique_lock wait(mutex_);
        endingChanged_.wait_for(wait, delay, [this] { return ending_; });
      }
      save();
    });
  }

  void end() {
    std::unique_ptr<SerialQueue> queue;
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
      queue = std::move(queue_);
    }
    endingChanged_.notify_all();
    queue.reset();  // runs the saves left, then joins the worker
  }

 private:
  std::mutex mutex_;
  std::condition_variable endingChanged_;
  bool ending_ = false;
  std::unique_ptr<SerialQueue> queue_ = std::make_unique<SerialQueue>();
};

SaveQueue& saveQueue() {
  // Never destroyed: a store may still ask for a save while the program's statics go.
  static auto* queue = [] {
    auto* made = new SaveQueue;
    std::atexit([] { saveQueue().end(); });
    return made;
  }();
  return *queue;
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

}  // namespace

// The cookies from the least to the most recently used (set, or sent with a request), with
// each domain's count, so that a change costs no copying of the others.
class CookieStore::CookieList {
 public:
  using Items = std::list<Cookie>;
  const Items& items() const { return items_; }
  std::size_t size() const { return items_.size(); }
  void clear() {
    items_.clear();
    perDomain_.clear();
  }
  Items::iterator find(const Cookie& cookie) {
    std::string bare = bareDomain(cookie.domain);
    return std::find_if(items_.begin(), items_.end(), [&](const Cookie& c) {
      return c.name == cookie.name && c.path == cookie.path && domainIs(c.domain, bare);
    });
  }
  Items::iterator end() { return items_.end(); }
  Items::iterator begin() { return items_.begin(); }
  Items::iterator erase(Items::iterator it) {
    auto count = perDomain_.find(bareDomain(it->domain));
    if (count != perDomain_.end() && --count->second == 0) perDomain_.erase(count);
    return items_.erase(it);
  }
  // As the newest, then keeps the limits.
  void add(Cookie cookie) {
    std::string bare = bareDomain(cookie.domain);
    items_.push_back(std::move(cookie));
    std::size_t ofDomain = ++perDomain_[bare];
    if (ofDomain > kMaxCookiesPerDomain) {
      evict(ofDomain - kMaxCookiesPerDomain, [&](const Cookie& c) { return domainIs(c.domain, bare); });
    }
    keepTotalLimit();
  }
  void keepTotalLimit() {
    if (items_.size() > kMaxCookies) evict(items_.size() - kMaxCookies, [](const Cookie&) { return true; });
  }
  void markUsed(Items::iterator it) { items_.splice(items_.end(), items_, it); }

 private:
  // Removes up to `excess` cookies among those `inScope` accepts: the expired ones first, then
  // the least recently used.
  void evict(std::size_t excess, const std::function<bool(const Cookie&)>& inScope) {
    double now = Clock::wallSeconds();
    for (bool expiredOnly : {true, false}) {
      for (auto it = items_.begin(); excess > 0 && it != items_.end();) {
        if ((!expiredOnly || it->isExpired(now)) && inScope(*it)) {
          it = erase(it);
          --excess;
        } else {
          ++it;
        }
      }
    }
  }

  Items items_;
  std::unordered_map<std::string, std::size_t> perDomain_;
};

namespace {

Value encode(const Cookie& c) {
  Dictionary d{{"name", c.name},         {"value", c.value},       {"domain", c.domain},
               {"path", c.path},         {"version", c.version},   {"secure", c.secure},
               {"httpOnly", c.httpOnly}, {"sameSite", c.sameSite}, {"expires", *c.expiresDate}};
  if (!c.priority.empty()) d["priority"] = c.priority;
  if (!c.sourceScheme.empty()) d["sourceScheme"] = c.sourceScheme;
  if (c.sourcePort >= 0) d["sourcePort"] = c.sourcePort;
  if (!c.partitionTopLevelSite.empty()) {
    d["partitionTopLevelSite"] = c.partitionTopLevelSite;
    d["partitionCrossSiteAncestor"] = c.partitionCrossSiteAncestor;
  }
  return Value(std::move(d));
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
  // Files saved before these were kept have none of them.
  c.priority = v["priority"].string();
  c.sourceScheme = v["sourceScheme"].string();
  if (v["sourcePort"].isNumber()) c.sourcePort = static_cast<int>(v["sourcePort"].doubleValue());
  c.partitionTopLevelSite = v["partitionTopLevelSite"].string();
  c.partitionCrossSiteAncestor = v["partitionCrossSiteAncestor"].boolValue();
  return c;
}
}  // namespace

// Kept apart from the store so that a save scheduled on the run loop can outlive the store.
struct CookieStore::State {
  std::mutex mutex;
  std::filesystem::path file;
  CookieList cookies;
  bool dirty = false;
  bool saveScheduled = false;
  bool inMemory = false;  // changes are not written (see setKeepsChangesInMemory)
  bool emptied = false;   // every cookie was deleted since the last write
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
      // A cookie that could not be set is not taken from the file either: it would not be
      // written back, and the next start would lose it.
      if (auto c = decode(e); c && !c->isExpired(now) && !refusal(*c)) cookies.add(std::move(*c));
    }
  }

  // Call with `mutex` held; answers whether the caller must schedule the save.
  bool markChanged() {
    dirty = true;
    if (saveScheduled) return false;
    saveScheduled = true;
    return true;
  }

  static void scheduleSave(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    // The changes that come meanwhile are written with these.
    saveQueue().saveAfter(std::chrono::milliseconds(static_cast<int>(kSaveDelaySeconds * 1000)), [weak] {
      if (auto alive = weak.lock()) alive->save();
    });
  }

  bool save() {
    std::lock_guard writeLock(writing);
    Array saved;
    std::filesystem::path target;
    {
      std::lock_guard lock(mutex);
      saveScheduled = false;
      if (!dirty) return true;
      // Kept in memory, the cookies are never written; only their deletion reaches the file.
      if (inMemory && !emptied) return true;
      if (!inMemory) {
        for (const auto& c : cookies.items()) {
          if (!c.isSessionOnly()) saved.push_back(encode(c));
        }
        dirty = false;
      }
      emptied = false;
      target = file;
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

void CookieStore::change(const std::function<void(CookieList&)>& edit) {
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
  for (const std::string* s :
       {&name, &value, &domain, &path, &version, &sameSite, &priority, &sourceScheme, &partitionTopLevelSite}) {
    if (!text::isValidUtf8(*s) || s->find('\0') != std::string::npos) return false;
  }
  return true;
}

void CookieStore::setCookie(const Cookie& cookie) {
  if (auto why = refusal(cookie)) {
    logWarning("refusing cookie " + cookie.name.substr(0, 64) + *why);
    return;
  }
  change([&](CookieList& cookies) {
    if (auto it = cookies.find(cookie); it != cookies.end()) cookies.erase(it);
    if (!cookie.isExpired(Clock::wallSeconds())) cookies.add(cookie);
  });
}

void CookieStore::deleteCookie(const Cookie& cookie) {
  change([&](CookieList& cookies) {
    if (auto it = cookies.find(cookie); it != cookies.end()) cookies.erase(it);
  });
}

void CookieStore::deleteAllCookies() {
  change([this](CookieList& cookies) {
    cookies.clear();
    state_->emptied = true;
  });
}

void CookieStore::setKeepsChangesInMemory(bool keep) {
  // What changed before goes to the file first (in private browsing only the deletion of every
  // cookie does).
  flush();
  std::lock_guard lock(state_->mutex);
  // Ending private browsing drops its cookies: the store is again what the file holds, the
  // person's cookies from before (or none, when they were all deleted meanwhile).
  if (!keep && state_->inMemory) state_->load();
  state_->inMemory = keep;
}

std::vector<Cookie> CookieStore::cookies() const {
  std::lock_guard lock(state_->mutex);
  double now = Clock::wallSeconds();
  std::vector<Cookie> out;
  for (const auto& c : state_->cookies.items()) {
    if (!c.isExpired(now)) out.push_back(c);
  }
  return out;
}

std::vector<Cookie> CookieStore::cookiesForURL(const std::string& url) {
  auto parsed = Url::parse(url);
  if (!parsed) return {};
  std::vector<Cookie> out;
  std::lock_guard lock(state_->mutex);
  double now = Clock::wallSeconds();
  auto& cookies = state_->cookies;
  // Which cookies were used last is not saved: no save for it.
  std::size_t unseen = cookies.size();
  for (auto it = cookies.begin(); unseen > 0; --unseen) {
    auto next = std::next(it);
    const Cookie& c = *it;
    if (!c.isExpired(now) && domainMatches(parsed->host(), c) && pathMatches(parsed->path(), c.path) &&
        (!c.secure || parsed->scheme() == "https")) {
      out.push_back(c);
      cookies.markUsed(it);
    }
    it = next;
  }
  return out;
}

void CookieStore::cookiesUsed(const std::vector<Cookie>& sent) {
  std::lock_guard lock(state_->mutex);
  for (const auto& s : sent) {
    if (auto it = state_->cookies.find(s); it != state_->cookies.end()) state_->cookies.markUsed(it);
  }
}

}  // namespace platform
