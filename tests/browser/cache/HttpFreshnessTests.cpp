// How long a kept answer is fresh, when it may be kept at all, and how it is asked about again.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/cache/HttpFreshness.h"
#include "tests/browser/cache/CacheTestValues.h"

namespace {

using platform::Date;
using platform::HttpHeaders;

using cachetests::kNow;

// The expected numbers put kNow at 08:49:37 GMT on that Sunday: from a Last-Modified of 06:49:37
// it is 7200 s, and a tenth of that is 720. The dates in the table only mean something against
// that moment, so a change of kNow means working them out again.
TEST(HttpFreshnessTest, FreshForTheLifetimeLessTheAgeWhenReceived) {
  struct Case {
    const char* name;
    HttpHeaders headers;
    long status;
    std::optional<double> freshFor;  // seconds after receipt; nullopt: never fresh
  };
  // What is left is the lifetime less the age. Expires less Date is 600 s, and that Date is 60 s
  // old on receipt, which leaves 540. Where both Date and Age tell an age, the larger one counts
  // and not their sum: Date lags 120 s, Age says 10, so 600 - 120 = 480. A remainder of 0, as with
  // max-age=60 and Age 60, is not fresh.
  const Case cases[] = {
      {"no cache headers at all", {}, 200, std::nullopt},
      {"max-age", {{"Cache-Control", "public, max-age=600"}}, 200, 600},
      {"max-age in capitals, quoted", {{"cache-control", "MAX-AGE=\"60\""}}, 200, 60},
      {"max-age=0", {{"Cache-Control", "max-age=0"}}, 200, std::nullopt},
      {"max-age that is no number", {{"Cache-Control", "max-age=soon"}}, 200, std::nullopt},
      {"s-maxage is for shared caches", {{"Cache-Control", "s-maxage=600"}}, 200, std::nullopt},
      {"max-age beats Expires",
       {{"Cache-Control", "max-age=60"}, {"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"}},
       200,
       60},
      {"Expires against Date",
       {{"Date", "Sun, 06 Nov 1994 08:48:37 GMT"}, {"Expires", "Sun, 06 Nov 1994 08:58:37 GMT"}},
       200,
       540},
      {"Expires that cannot be read", {{"Expires", "0"}}, 200, std::nullopt},
      {"Expires in the past", {{"Expires", "Sun, 06 Nov 1994 07:49:37 GMT"}}, 200, std::nullopt},
      {"no-cache despite max-age", {{"Cache-Control", "no-cache, max-age=600"}}, 200, std::nullopt},
      {"Pragma no-cache", {{"Pragma", "no-cache"}, {"Expires", "Sun, 06 Nov 1994 09:49:37 GMT"}}, 200, std::nullopt},
      {"a tenth of the time since Last-Modified", {{"Last-Modified", "Sun, 06 Nov 1994 06:49:37 GMT"}}, 200, 720},
      {"Last-Modified on a status that needs an explicit lifetime",
       {{"Last-Modified", "Sun, 06 Nov 1994 06:49:37 GMT"}},
       302,
       std::nullopt},
      {"Age counts against the lifetime", {{"Cache-Control", "max-age=600"}, {"Age", "100"}}, 200, 500},
      {"a Date that lags is age as well",
       {{"Cache-Control", "max-age=600"}, {"Date", "Sun, 06 Nov 1994 08:47:37 GMT"}, {"Age", "10"}},
       200,
       480},
      {"older than its lifetime when received", {{"Cache-Control", "max-age=60"}, {"Age", "60"}}, 200, std::nullopt},
  };
  for (const auto& c : cases) {
    auto until = tandor::freshUntil(c.headers, c.status, Date{kNow});
    // There is no number to compare in these cases, and reading an empty freshFor would be
    // undefined, hence the continue.
    if (!c.freshFor) {
      EXPECT_FALSE(until.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(until.has_value()) << c.name;
    EXPECT_DOUBLE_EQ(until->secondsSince1970 - kNow, *c.freshFor) << c.name;
  }
}

// no-cache may be kept, since it only demands asking again before use. Directive names match in
// either case, private counts even when it names a single header, and the star of Vary is found
// with spaces around it.
TEST(HttpFreshnessTest, NoStorePrivateAndVaryStarAreNeverKept) {
  EXPECT_TRUE(tandor::mayBeStored({}));
  EXPECT_TRUE(tandor::mayBeStored({{"Cache-Control", "no-cache"}, {"Vary", "Accept-Encoding"}}));
  EXPECT_FALSE(tandor::mayBeStored({{"Cache-Control", "max-age=60, no-store"}}));
  EXPECT_FALSE(tandor::mayBeStored({{"Cache-Control", "Private"}}));
  EXPECT_FALSE(tandor::mayBeStored({{"Cache-Control", "private=\"Set-Cookie\""}}));
  EXPECT_FALSE(tandor::mayBeStored({{"Vary", " * "}}));
}

TEST(HttpFreshnessTest, ValidatorsAskAndA304RefreshesAllButTheBodyHeaders) {
  EXPECT_TRUE(tandor::validatorHeaders({{"Cache-Control", "max-age=60"}}).empty());
  EXPECT_EQ(tandor::validatorHeaders({{"ETag", "\"v1\""}, {"Last-Modified", "Sun, 06 Nov 1994 06:49:37 GMT"}}),
            (HttpHeaders{{"If-None-Match", "\"v1\""}, {"If-Modified-Since", "Sun, 06 Nov 1994 06:49:37 GMT"}}));

  HttpHeaders stored = {
      {"Content-Type", "text/css"}, {"ETag", "\"v1\""}, {"Cache-Control", "no-cache"}, {"Content-Length", "12"}};
  // The lower-case cache-control must replace the stored Cache-Control, so names are matched
  // without regard to case. A 304 has no body, so its Content-Length of 0 must not displace the 12
  // that describes the stored one; Date had no counterpart and is added.
  HttpHeaders notModified = {{"cache-control", "max-age=60"}, {"Content-Length", "0"}, {"Date", "now"}};
  EXPECT_EQ(tandor::headersRefreshedBy(stored, notModified), (HttpHeaders{{"Content-Type", "text/css"},
                                                                          {"ETag", "\"v1\""},
                                                                          {"Content-Length", "12"},
                                                                          {"cache-control", "max-age=60"},
                                                                          {"Date", "now"}}));
}

}  // namespace
