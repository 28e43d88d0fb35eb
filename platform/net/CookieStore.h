#pragma once
// The shared HTTP cookie store: used by the HTTP client and the web views, saved (cookies with
// an expiry only) in Library/Cookies.plist. Changes are gathered and written in the background a
// moment later (at most a few times a second, however fast they come), atomically, and at once
// when the store goes away or is flushed.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

struct Cookie {
  std::string name;
  std::string value;
  // With a leading "." a domain cookie, sent to that domain and its subdomains; without it a
  // host-only cookie, sent to exactly that host.
  std::string domain;
  std::string path = "/";
  std::string version = "0";
  bool secure = false;
  bool httpOnly = false;
  // Seconds since 1970; nullopt for a session cookie (never saved).
  std::optional<double> expiresDate;
  std::string sameSite;  // "Strict", "Lax", "None", or empty when not given
  // What the web engine also keeps of a cookie, carried through unchanged: its priority
  // ("Low", "Medium", "High"), the scheme and port of the origin that set it ("Secure",
  // "NonSecure"; -1 unknown) and, for a partitioned cookie, the site it is partitioned by.
  std::string priority;
  std::string sourceScheme;
  int sourcePort = -1;
  std::string partitionTopLevelSite;
  bool partitionCrossSiteAncestor = false;

  bool isSessionOnly() const { return !expiresDate.has_value(); }
  bool isExpired(double nowSeconds) const { return expiresDate && *expiresDate <= nowSeconds; }
  bool isHostOnly() const { return domain.empty() || domain[0] != '.'; }
  // Whether the cookie file can keep it and give it back byte for byte: every text is
  // well-formed UTF-8 without a NUL byte. Other cookies are refused.
  bool isStorable() const;
  bool operator==(const Cookie&) const = default;
};

// Limits that keep any source (a page, a server's commands) from planting unbounded cookies:
// a cookie whose name and value together are longer is refused; beyond the counts expired
// cookies go first, then the least recently used (set, or sent with a request), of the same
// domain, then of all. A domain keeps as many as the web engine keeps for it, so that the store
// never takes from the engine a cookie that the engine itself still holds.
inline constexpr std::size_t kMaxCookieBytes = 4096;
inline constexpr std::size_t kMaxCookiesPerDomain = 180;
inline constexpr std::size_t kMaxCookies = 3000;

class CookieStore {
 public:
  static CookieStore& shared();

  explicit CookieStore(std::filesystem::path file);
  ~CookieStore();
  CookieStore(const CookieStore&) = delete;
  CookieStore& operator=(const CookieStore&) = delete;

  // Replaces a cookie of the same name, domain and path; an expired cookie deletes it. The
  // cookie set counts as the newest.
  void setCookie(const Cookie& cookie);
  void deleteCookie(const Cookie& cookie);
  void deleteAllCookies();
  std::vector<Cookie> cookies() const;
  // The unexpired cookies to send with a request to `url` (domain, path and secure rules); they
  // count as used.
  std::vector<Cookie> cookiesForURL(const std::string& url);
  // Cookies that went out with a request elsewhere (the web engine's): they count as used.
  void cookiesUsed(const std::vector<Cookie>& used);

  // Runs after every change, on the thread that made it (the web engine follows the store).
  void setChangeHandler(std::function<void()> handler);

  // While on (private browsing), the cookies live in memory only: no change is written, by the
  // background save or by flush, except that deleting every cookie empties the file. Turned on,
  // the changes made before are written first; turned off, the cookies kept in memory are
  // dropped and the store reads the file again.
  void setKeepsChangesInMemory(bool keep);

  // Writes unsaved changes to the old file first, then reads the new one.
  void setFile(std::filesystem::path file);
  // Writes unsaved changes now; false on a write error.
  bool flush();
  // How long after a change the background save starts, gathering the changes meanwhile.
  static constexpr double kSaveDelaySeconds = 0.25;

 private:
  struct State;
  class CookieList;
  // Edits the cookies under the lock and schedules the save.
  void change(const std::function<void(CookieList&)>& edit);

  std::shared_ptr<State> state_;
};

}  // namespace platform
