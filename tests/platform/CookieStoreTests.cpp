#include <gtest/gtest.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/SetCookie.h"
#include "tests/support/TempHome.h"

using namespace platform;

namespace {
Cookie make(const std::string& name, const std::string& domain, const std::string& path = "/",
            std::optional<double> expires = Clock::wallSeconds() + 3600) {
  Cookie c;
  c.name = name;
  c.value = "v-" + name;
  c.domain = domain;
  c.path = path;
  c.expiresDate = expires;
  return c;
}

std::vector<std::string> names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> out;
  for (const auto& c : cookies) out.push_back(c.name);
  std::sort(out.begin(), out.end());
  return out;
}
}  // namespace

class CookieStoreTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  std::filesystem::path file = AppFolders::library() / "Cookies.plist";
};

TEST_F(CookieStoreTest, MatchesByDomainPathAndScheme) {
  CookieStore store(file);
  store.setCookie(make("site", ".example.com"));
  store.setCookie(make("host", "www.example.com"));
  store.setCookie(make("deep", "example.com", "/app"));
  auto secure = make("secure", "example.com");
  secure.secure = true;
  store.setCookie(secure);
  store.setCookie(make("other", "other.org"));

  EXPECT_EQ(names(store.cookiesForURL("http://www.example.com/")), (std::vector<std::string>{"host", "site"}));
  EXPECT_EQ(names(store.cookiesForURL("https://example.com/app/x")),
            (std::vector<std::string>{"deep", "secure", "site"}));
  EXPECT_EQ(names(store.cookiesForURL("http://example.com/apples")), (std::vector<std::string>{"site"}));
  EXPECT_TRUE(store.cookiesForURL("http://notexample.com/").empty());
}

TEST_F(CookieStoreTest, AHostOnlyCookieIsNeverSentToASubdomain) {
  CookieStore store(file);
  auto url = *Url::parse("http://example.com/login");
  store.setCookie(*parseSetCookie("hostonly=1", url));
  store.setCookie(*parseSetCookie("wide=1; Domain=example.com", url));

  EXPECT_EQ(names(store.cookiesForURL("http://example.com/")), (std::vector<std::string>{"hostonly", "wide"}));
  EXPECT_EQ(names(store.cookiesForURL("http://www.example.com/")), (std::vector<std::string>{"wide"}));
}

TEST_F(CookieStoreTest, SameNameDomainAndPathReplacesAndExpiredDeletes) {
  CookieStore store(file);
  store.setCookie(make("lang", "example.com"));
  auto replaced = make("lang", "example.com");
  replaced.value = "de";
  store.setCookie(replaced);
  ASSERT_EQ(store.cookies().size(), 1u);
  EXPECT_EQ(store.cookies()[0].value, "de");
  store.setCookie(make("lang", "example.com", "/", Clock::wallSeconds() - 1));
  EXPECT_TRUE(store.cookies().empty());
}

TEST_F(CookieStoreTest, PersistentCookiesAreSavedSessionCookiesAreNot) {
  {
    CookieStore store(file);
    store.setCookie(make("kept", "example.com"));
    store.setCookie(make("session", "example.com", "/", std::nullopt));
  }
  CookieStore reread(file);
  EXPECT_EQ(names(reread.cookies()), (std::vector<std::string>{"kept"}));
}

TEST_F(CookieStoreTest, ChangesAreSavedOncePerRunLoopTurn) {
  CookieStore store(file);
  for (std::size_t i = 0; i < kMaxCookies; ++i) {
    store.setCookie(make("c" + std::to_string(i), "host" + std::to_string(i % 100) + ".example"));
  }
  EXPECT_FALSE(readFile(file)) << "nothing is written while the changes come in";
  RunLoop::main().poll();
  CookieStore reread(file);
  EXPECT_EQ(reread.cookies().size(), kMaxCookies);

  store.deleteAllCookies();
  EXPECT_TRUE(store.flush());
  EXPECT_TRUE(CookieStore(file).cookies().empty());
}

TEST_F(CookieStoreTest, SavedCookiesKeepTheirAttributes) {
  auto cookie = make("full", ".example.com", "/app");
  cookie.secure = true;
  cookie.httpOnly = true;
  cookie.sameSite = "Strict";
  CookieStore(file).setCookie(cookie);
  auto reread = CookieStore(file).cookies();
  ASSERT_EQ(reread.size(), 1u);
  EXPECT_EQ(reread[0], cookie);
}

TEST_F(CookieStoreTest, AValueTheFileCannotKeepIsRefusedAndCostsNoOtherCookie) {
  {
    CookieStore store(file);
    store.setCookie(make("good", "example.com"));
    for (const std::string& value : {std::string("\xc3\x28"), std::string("\xc0\x80"), std::string("a\0b", 3)}) {
      auto bad = make("bad", "example.com");
      bad.value = value;
      store.setCookie(bad);
    }
  }
  CookieStore reread(file);
  EXPECT_EQ(names(reread.cookies()), (std::vector<std::string>{"good"}));
}

TEST_F(CookieStoreTest, BeyondFiftyOfADomainItsLeastRecentlySetGo) {
  CookieStore store(file);
  store.setCookie(make("keep", "other.org"));
  for (int i = 0; i < 60; ++i) store.setCookie(make("c" + std::to_string(i), i % 2 ? ".example.com" : "example.com"));
  // Setting an old cookie again makes it the newest of its domain.
  store.setCookie(make("c10", "example.com"));
  store.setCookie(make("c60", "example.com"));

  auto kept = names(store.cookies());
  EXPECT_EQ(kept.size(), kMaxCookiesPerDomain + 1);
  for (const char* gone : {"c0", "c9", "c11"}) EXPECT_EQ(std::count(kept.begin(), kept.end(), gone), 0) << gone;
  for (const char* there : {"keep", "c10", "c12", "c60"}) EXPECT_EQ(std::count(kept.begin(), kept.end(), there), 1) << there;
}

TEST_F(CookieStoreTest, BeyondThreeThousandInAllTheLeastRecentlySetGoAndTheFileKeepsTheLimit) {
  {
    CookieStore store(file);
    for (std::size_t i = 0; i < kMaxCookies + 10; ++i) {
      store.setCookie(make("c" + std::to_string(i), "host" + std::to_string(i) + ".example"));
    }
    auto kept = store.cookies();
    ASSERT_EQ(kept.size(), kMaxCookies);
    EXPECT_EQ(kept.front().name, "c10");
    EXPECT_EQ(kept.back().name, "c" + std::to_string(kMaxCookies + 9));
  }
  EXPECT_EQ(CookieStore(file).cookies().size(), kMaxCookies);
}

TEST_F(CookieStoreTest, ACookieLongerThanTheLimitIsRefused) {
  CookieStore store(file);
  auto fits = make("n", "example.com");
  fits.value = std::string(kMaxCookieBytes - 1, 'v');
  auto tooLong = make("long", "example.com");
  tooLong.value = std::string(kMaxCookieBytes, 'v');
  store.setCookie(fits);
  store.setCookie(tooLong);
  EXPECT_EQ(names(store.cookies()), (std::vector<std::string>{"n"}));
}
