#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/net/SetCookie.h"

using namespace platform;

namespace {
struct Case {
  const char* header;
  const char* requestUrl;
  // Expected; `accepted` false means the line is refused.
  bool accepted;
  const char* domain = "";
  const char* path = "/";
  std::optional<double> expiresIn = std::nullopt;  // seconds from now; nullopt: a session cookie
  bool secure = false;
  bool httpOnly = false;
  const char* sameSite = "";
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.header << " from " << c.requestUrl; }
}  // namespace

TEST(SetCookie, HeaderLinesBecomeCookiesByTheirAttributes) {
  const Case cases[] = {
      // Domain: absent is host-only; a parent domain or the host itself widens it.
      {"a=1", "http://www.example.com/", true, "www.example.com"},
      {"a=1; Domain=example.com", "http://www.example.com/", true, ".example.com"},
      {"a=1; Domain=.EXAMPLE.com", "http://www.example.com/", true, ".example.com"},
      {"a=1; Domain=www.example.com", "http://www.example.com/", true, ".www.example.com"},
      {"a=1; Domain=other.org", "http://www.example.com/", false},
      {"a=1; Domain=ample.com", "http://www.example.com/", false},
      // Public suffixes are refused, unless the host is the suffix itself (then host-only).
      {"a=1; Domain=com", "http://www.example.com/", false},
      {"a=1; Domain=.co.uk", "http://shop.example.co.uk/", false},
      {"a=1; Domain=example.co.uk", "http://shop.example.co.uk/", true, ".example.co.uk"},
      {"a=1; Domain=co.uk", "http://co.uk/", true, "co.uk"},
      {"a=1; Domain=127.0.0.1", "http://127.0.0.1/", true, "127.0.0.1"},
      {"a=1; Domain=0.0.1", "http://127.0.0.1/", false},
      // Path: the request's folder by default; an attribute without "/" keeps the default.
      {"a=1", "http://h.example/app/page", true, "h.example", "/app"},
      {"a=1", "http://h.example/page", true, "h.example", "/"},
      {"a=1; Path=/docs", "http://h.example/app/page", true, "h.example", "/docs"},
      {"a=1; Path=docs", "http://h.example/app/page", true, "h.example", "/app"},
      // Max-Age wins over Expires in either order; a Max-Age that is no number is ignored.
      {"a=1; Max-Age=60", "http://h.example/", true, "h.example", "/", 60},
      {"a=1; Max-Age=60; Expires=Wed, 01 Jan 2020 00:00:00 GMT", "http://h.example/", true, "h.example", "/", 60},
      {"a=1; Expires=Wed, 01 Jan 2020 00:00:00 GMT; Max-Age=60", "http://h.example/", true, "h.example", "/", 60},
      {"a=1; Max-Age=soon", "http://h.example/", true, "h.example", "/"},
      {"a=1; Max-Age=12abc", "http://h.example/", true, "h.example", "/"},
      {"a=1; Max-Age=0", "http://h.example/", true, "h.example", "/", 0},
      {"a=1; Max-Age=-5", "http://h.example/", true, "h.example", "/", -5},
      // Flags and SameSite are kept.
      {"a=1; Secure; HttpOnly", "https://h.example/", true, "h.example", "/", std::nullopt, true, true},
      {"a=1; SameSite=lax", "http://h.example/", true, "h.example", "/", std::nullopt, false, false, "Lax"},
      {"a=1; samesite=Strict", "http://h.example/", true, "h.example", "/", std::nullopt, false, false, "Strict"},
      {"a=1; SameSite=None; Secure", "https://h.example/", true, "h.example", "/", std::nullopt, true, false, "None"},
      {"a=1; SameSite=sometimes", "http://h.example/", true, "h.example", "/"},
      // Malformed lines.
      // Values the cookie file could not give back byte for byte.
      {"bad=\xc3\x28", "http://h.example/", false},
      {"bad=\xc0\x80", "http://h.example/", false},
      {"novalue", "http://h.example/", false},
      {"=1", "http://h.example/", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c);
    double before = Clock::wallSeconds();
    auto cookie = parseSetCookie(c.header, *Url::parse(c.requestUrl));
    ASSERT_EQ(cookie.has_value(), c.accepted);
    if (!cookie) continue;
    EXPECT_EQ(cookie->name, "a");
    EXPECT_EQ(cookie->value, "1");
    EXPECT_EQ(cookie->domain, c.domain);
    EXPECT_EQ(cookie->path, c.path);
    EXPECT_EQ(cookie->expiresDate.has_value(), c.expiresIn.has_value());
    if (cookie->expiresDate && c.expiresIn) {
      EXPECT_NEAR(*cookie->expiresDate, before + *c.expiresIn, 2.0);
    }
    EXPECT_EQ(cookie->secure, c.secure);
    EXPECT_EQ(cookie->httpOnly, c.httpOnly);
    EXPECT_EQ(cookie->sameSite, c.sameSite);
  }
}

TEST(SetCookie, ExpiresAloneGivesItsDate) {
  auto cookie = parseSetCookie("a=1; Expires=Wed, 01 Jan 2031 00:00:00 GMT", *Url::parse("http://h.example/"));
  ASSERT_TRUE(cookie && cookie->expiresDate);
  EXPECT_DOUBLE_EQ(*cookie->expiresDate, 1924992000.0);
}
