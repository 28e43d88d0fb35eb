#pragma once
// The shared HTTP cookie store: used by the HTTP client and the web views, saved (cookies with
// an expiry only) in Library/Cookies.plist. Changes are gathered and written once per turn of
// the main run loop, atomically, and when the store goes away or is flushed.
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

  bool isSessionOnly() const { return !expiresDate.has_value(); }
  bool isExpired(double nowSeconds) const { return expiresDate && *expiresDate <= nowSeconds; }
  bool isHostOnly() const { return domain.empty() || domain[0] != '.'; }
  // Whether the cookie file can keep it and give it back byte for byte: every text is
  // well-formed UTF-8 without a NUL byte. Other cookies are refused.
  bool isStorable() const;
  bool operator==(const Cookie&) const = default;
};

// Limits that keep any source (a page, a server's commands) from planting unbounded cookies:
// a cookie whose name and value together are longer is refused; beyond the counts the least
// recently set cookies go first, of the same domain, then of all.
inline constexpr std::size_t kMaxCookieBytes = 4096;
inline constexpr std::size_t kMaxCookiesPerDomain = 50;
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
  // The unexpired cookies to send with a request to `url` (domain, path and secure rules).
  std::vector<Cookie> cookiesForURL(const std::string& url) const;

  // Runs after every change, on the thread that made it (the web engine follows the store).
  void setChangeHandler(std::function<void()> handler);

  // Writes unsaved changes to the old file first, then reads the new one.
  void setFile(std::filesystem::path file);
  // Writes unsaved changes now; false on a write error.
  bool flush();

 private:
  struct State;
  // Edits the cookies under the lock and schedules the save.
  void change(const std::function<void(std::vector<Cookie>&)>& edit);

  std::shared_ptr<State> state_;
};

}  // namespace platform
