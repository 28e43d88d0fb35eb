#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/CookieStore.h"
#include "platform/net/SetCookie.h"
#include "tests/support/Patience.h"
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

TEST_F(CookieStoreTest, ChangesAreSavedTogetherInTheBackground) {
  CookieStore store(file);
  for (std::size_t i = 0; i < kMaxCookies; ++i) {
    store.setCookie(make("c" + std::to_string(i), "host" + std::to_string(i % 100) + ".example"));
  }
  // Written by no turn of the main run loop: the save runs on its own, a moment after a change,
  // with the changes that came meanwhile; on a slow machine a save may come before the last
  // change, and the next one brings the rest. (The file is read as bytes while saves may be
  // under way: a store's read sweeps away this program's unfinished writes.)
  auto saved = [&] {
    auto bytes = readFile(file);
    auto list = bytes ? Value::fromPlist(*bytes) : std::nullopt;
    return list && list->isArray() ? list->array().size() : 0;
  };
  EXPECT_TRUE(testsupport::waitUntil([&] { return saved() == kMaxCookies; })) << saved() << " saved";
  EXPECT_EQ(CookieStore(file).cookies().size(), kMaxCookies);

  store.deleteAllCookies();
  EXPECT_TRUE(store.flush());
  EXPECT_TRUE(CookieStore(file).cookies().empty());
}

// A change made just before the program ends is written as it ends, not lost with the save
// that was still gathering changes.
TEST_F(CookieStoreTest, AChangeJustBeforeTheProgramEndsIsSavedAsItEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child runs this test anew in a home of its own: it is told where this one reads.
  setenv("TANDOR_TEST_COOKIE_FILE", file.c_str(), 0);
  EXPECT_EXIT(
      {
        // Kept to the end, as the shared store is.
        static auto* store = new CookieStore(std::getenv("TANDOR_TEST_COOKIE_FILE"));
        store->setCookie(make("last", "example.com"));
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  unsetenv("TANDOR_TEST_COOKIE_FILE");
  EXPECT_EQ(names(CookieStore(file).cookies()), (std::vector<std::string>{"last"}));
}

TEST_F(CookieStoreTest, SavedCookiesKeepTheirAttributes) {
  auto cookie = make("full", ".example.com", "/app");
  cookie.secure = true;
  cookie.httpOnly = true;
  cookie.sameSite = "Strict";
  cookie.priority = "High";
  cookie.sourceScheme = "Secure";
  cookie.sourcePort = 8443;
  cookie.partitionTopLevelSite = "https://example.org";
  cookie.partitionCrossSiteAncestor = true;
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

// RFC 6265, 6.1: a domain keeps at least 50; beyond its limit its expired cookies go first, then
// the least recently used (set again, or sent with a request).
TEST_F(CookieStoreTest, BeyondADomainsLimitItsExpiredThenLeastRecentlyUsedGo) {
  static_assert(kMaxCookiesPerDomain >= 50);
  ManualClock clock;
  CookieStore store(file);
  store.setCookie(make("keep", "other.org"));
  auto name = [](std::size_t i) { return "c" + std::to_string(i); };
  for (std::size_t i = 0; i < kMaxCookiesPerDomain; ++i) {
    // c5 expires soon; the rest are a mix of domain and host-only cookies of the same domain.
    std::optional<double> expires = Clock::wallSeconds() + (i == 5 ? 10 : 3600);
    store.setCookie(make(name(i), i % 2 ? ".example.com" : "example.com", "/", expires));
  }
  store.setCookie(make(name(0), "example.com"));                                       // set again: now the newest
  EXPECT_EQ(store.cookiesForURL("http://example.com/").size(), kMaxCookiesPerDomain);  // every one used
  store.setCookie(make(name(1), ".example.com"));  // c2 is now the least recently used
  clock.advanceSeconds(20);                        // c5 has expired

  store.setCookie(make("new1", "example.com"));  // takes the expired c5's place
  store.setCookie(make("new2", "example.com"));  // takes the least recently used c2's place
  auto kept = names(store.cookies());
  EXPECT_EQ(kept.size(), kMaxCookiesPerDomain + 1);
  for (const std::string& gone : {name(2), name(5)}) EXPECT_EQ(std::count(kept.begin(), kept.end(), gone), 0) << gone;
  for (const std::string& there :
       {std::string("keep"), name(0), name(1), name(3), std::string("new1"), std::string("new2")}) {
    EXPECT_EQ(std::count(kept.begin(), kept.end(), there), 1) << there;
  }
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

// Private browsing keeps its cookies in memory; when it ends they go, and the store holds again
// what the file held from before, untouched meanwhile.
TEST_F(CookieStoreTest, EndingPrivateBrowsingDropsItsCookiesAndKeepsTheEarlierOnes) {
  CookieStore store(file);
  store.setCookie(make("login", "site.example"));
  ASSERT_TRUE(store.flush());
  store.setKeepsChangesInMemory(true);
  store.setCookie(make("private", "site.example"));
  store.deleteCookie(make("login", "site.example"));
  EXPECT_EQ(names(store.cookies()), std::vector<std::string>{"private"});
  ASSERT_TRUE(store.flush());
  store.setKeepsChangesInMemory(false);
  EXPECT_EQ(names(store.cookies()), std::vector<std::string>{"login"});
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(names(CookieStore(file).cookies()), std::vector<std::string>{"login"});
}
