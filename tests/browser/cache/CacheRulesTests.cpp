// The data-saving cache's pure rules: HTTP dates, expiry, canonical requests and entry keys.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/cache/CacheExpiry.h"
#include "browser/cache/HttpDate.h"
#include "browser/cache/Vortimer.h"
#include "tests/browser/cache/CacheTestValues.h"

namespace {

using platform::Date;
using platform::HttpHeaders;

using cachetests::kNow;

// Turns the date into plain seconds, so that a refused text can be compared as an empty value. The
// second argument matters for years written with two digits.
std::optional<double> parsed(const std::string& text, double now = kNow) {
  auto date = tandor::parseHttpDate(text, Date{now});
  if (!date) return std::nullopt;
  return date->secondsSince1970;
}

TEST(HttpDateTest, TheThreeFormsAndBrokenOnes) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // The forms with a zone name the same moment: 09:49:37 at +0100 and 00:49:37 PST, eight hours
  // behind, are both 08:49:37 GMT. 29 February 2000 is a real day, as 2000 is a leap year, while
  // 31 November and hour 24 are refused and not rolled over to the next day. A two-digit year is
  // accepted in the form with dashes but not in the first form.
  const Case cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNow},
      {"Sun Nov  6 08:49:37 1994", kNow},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kNow},
      {"sun, 6 nov 1994 08:49:37 gmt", kNow},
      {"Sun, 06 Nov 1994 09:49:37 +0100", kNow},
      {"Sun, 06 Nov 1994 00:49:37 PST", kNow},
      {"  Sun, 06 Nov 1994 08:49:37 UTC  ", kNow},
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
      {"Sun, 06 Nov 1994 08:49 GMT", std::nullopt},
      {"Sun, 31 Nov 1994 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1994 08:49:37 GMT and more", std::nullopt},
      {"Sun, 06 Nov 94 08:49:37 GMT", std::nullopt},
      {"Sun, 06 Nox 1994 08:49:37 GMT", std::nullopt},
      {"784111777", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.expected) << c.text;
}

TEST(HttpDateTest, TwoDigitYearsFallWithinEightyYearsBeforeAndTwentyAfterNow) {
  // Seen from 2026 the window runs from 1946 to 2046, so 30 is read as 2030, and 94 as 1994
  // because 2094 lies too far ahead.
  double now2026 = 1781000000;                                                  // June 2026
  EXPECT_EQ(parsed("Wednesday, 06-Nov-30 08:49:37 GMT", now2026), 1920185377);  // 2030
  EXPECT_EQ(parsed("Sunday, 06-Nov-94 08:49:37 GMT", now2026), kNow);           // 1994
}

// One reply and the expiry it should get. The seconds count from kNow even where the reply has a
// Date of its own.
struct ExpiryCase {
  const char* name;
  long status;
  HttpHeaders headers;
  std::optional<double> secondsFromNow;  // nullopt: never cached
};

// Dates relative to kNow in the first HTTP form.
std::string at(double secondsFromNow) {
  // gmtime_r keeps the machine's time zone out of the text, which always ends in GMT. The text has
  // 29 characters, well within the buffer.
  time_t t = static_cast<time_t>(kNow + secondsFromNow);
  char text[64];
  struct tm parts;
  gmtime_r(&t, &parts);
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

TEST(CacheExpiryTest, Rules) {
  // The tenth is a float widened to double, slightly more than 0.1: for an age of 10000 s it gives
  // about 1000.000015 s. Expecting exactly 1000 would fail the comparison below.
  const double kTenth = static_cast<double>(0.1f);
  // The default hour counts from Date: sent 600 s ago, a reply has 3000 s left. Expires works
  // differently, as its distance from Date is added to now: Date at -1000 and Expires at 6200 give
  // 7200, not 6200. A distance of zero or less means no caching. An Expires that cannot be read
  // also ends the matter, without a look at Last-Modified, whereas a max-age without digits lets
  // Expires decide.
  const ExpiryCase cases[] = {
      {"default: an hour after now without Date", 200, {}, 3600},
      {"default: an hour after Date", 200, {{"Date", at(-600)}}, 3000},
      {"an unparseable Date counts as now", 200, {{"Date", "soon"}}, 3600},
      {"203", 203, {{"Cache-Control", "max-age=100"}}, 100},
      {"300", 300, {{"Cache-Control", "max-age=100"}}, 100},
      {"301", 301, {{"Cache-Control", "max-age=100"}}, 100},
      {"302 with max-age", 302, {{"Cache-Control", "max-age=100"}}, 100},
      {"307 with max-age", 307, {{"Cache-Control", "max-age=100"}}, 100},
      {"410", 410, {{"Cache-Control", "max-age=100"}}, 100},
      {"404 is never cached", 404, {{"Cache-Control", "max-age=100"}}, std::nullopt},
      {"206 is never cached", 206, {}, std::nullopt},
      {"Pragma no-cache", 200, {{"Pragma", "no-cache"}, {"Cache-Control", "max-age=100"}}, std::nullopt},
      {"no-store", 200, {{"Cache-Control", "public, no-store, max-age=100"}}, std::nullopt},
      {"max-age=0", 200, {{"Cache-Control", "max-age=0"}}, std::nullopt},
      {"negative max-age", 200, {{"Cache-Control", "max-age=-5"}}, std::nullopt},
      {"max-age with blanks and a sign", 200, {{"Cache-Control", "public, max-age= +120"}}, 120},
      {"max-age wins over Expires", 200, {{"Cache-Control", "max-age=50"}, {"Expires", at(9000)}}, 50},
      {"max-age without digits falls through to Expires",
       200,
       {{"Cache-Control", "max-age=soon"}, {"Date", at(-1000)}, {"Expires", at(6200)}},
       7200},
      {"Expires against Date", 200, {{"Date", at(-1000)}, {"Expires", at(6200)}}, 7200},
      {"Expires at Date", 200, {{"Date", at(0)}, {"Expires", at(0)}}, std::nullopt},
      {"Expires before Date", 200, {{"Date", at(0)}, {"Expires", at(-10)}}, std::nullopt},
      {"unparseable Expires", 200, {{"Expires", "0"}, {"Last-Modified", at(-10000)}}, std::nullopt},
      {"302 with Expires", 302, {{"Expires", at(7200)}}, 7200},
      {"302 without Expires", 302, {{"Last-Modified", at(-10000)}}, std::nullopt},
      {"307 without Expires", 307, {}, std::nullopt},
      {"Last-Modified: a tenth of the age", 200, {{"Date", at(0)}, {"Last-Modified", at(-10000)}}, 10000 * kTenth},
      {"Last-Modified at Date", 200, {{"Date", at(0)}, {"Last-Modified", at(0)}}, std::nullopt},
      {"unparseable Last-Modified", 200, {{"Last-Modified", "yesterday"}}, std::nullopt},
      {"header names in any case", 200, {{"cache-control", "max-age=60"}}, 60},
  };
  for (const auto& c : cases) {
    auto expiry = tandor::expirationDate(c.headers, c.status, Date{kNow});
    if (!c.secondsFromNow) {
      EXPECT_FALSE(expiry) << c.name;
    } else {
      // Stops the test on a missing expiry, because the next line dereferences it.
      ASSERT_TRUE(expiry) << c.name;
      EXPECT_DOUBLE_EQ(expiry->secondsSince1970, kNow + *c.secondsFromNow) << c.name;
    }
  }
}

// A fragment is not sent to the server, so addresses that differ only in it name the same
// resource. The cut is at the first "#", which takes "#a#b" away as a whole.
TEST(CacheKeyTest, FragmentsShareAnEntryAndKeysAreLowerCaseMd5) {
  platform::URLRequest request;
  request.url = "http://www.example.com/#top";
  platform::URLRequest canonical = tandor::Vortimer::canonicalRequestForRequest(request);
  EXPECT_EQ(canonical.url, "http://www.example.com/");
  request.url = "http://www.example.com/#a#b";
  EXPECT_EQ(tandor::Vortimer::canonicalRequestForRequest(request).url, "http://www.example.com/");

  EXPECT_EQ(tandor::Vortimer::cacheKeyForURL(canonical.url), "f1777111f5d0f1c81ffa04de751128fa");
  // The key is made from the address exactly as given. A request must therefore be made canonical
  // first, or the same page would get a second entry.
  EXPECT_NE(tandor::Vortimer::cacheKeyForURL("http://www.example.com/#top"), "f1777111f5d0f1c81ffa04de751128fa");
}

}  // namespace
