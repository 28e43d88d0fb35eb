#pragma once
// The shared HTTP cookie store: used by the HTTP client and the web views, saved (cookies with
// an expiry only) in Library/Cookies.plist after every change.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Clock.h"

namespace platform {

struct Cookie {
  std::string name;
  std::string value;
  std::string domain;  // a leading "." also matches subdomains, as does any domain cookie
  std::string path = "/";
  std::string version = "0";
  bool secure = false;
  bool httpOnly = false;
  // Seconds since 1970; nullopt for a session cookie (never saved).
  std::optional<double> expiresDate;

  bool isSessionOnly() const { return !expiresDate.has_value(); }
  bool isExpired(double nowSeconds) const { return expiresDate && *expiresDate <= nowSeconds; }
  bool operator==(const Cookie&) const = default;
};

class CookieStore {
 public:
  static CookieStore& shared();

  explicit CookieStore(std::filesystem::path file);

  // Replaces a cookie of the same name, domain and path; an expired cookie deletes it.
  void setCookie(const Cookie& cookie);
  void deleteCookie(const Cookie& cookie);
  void deleteAllCookies();
  std::vector<Cookie> cookies() const;
  // The unexpired cookies to send with a request to `url` (domain, path and secure rules).
  std::vector<Cookie> cookiesForURL(const std::string& url) const;

  void setFile(std::filesystem::path file);

 private:
  void load();
  void save() const;

  mutable std::mutex mutex_;
  std::filesystem::path file_;
  std::vector<Cookie> cookies_;
};

}  // namespace platform
