/*
 * Compares the texts that DeviceCommand builds with literal strings: a two-letter name followed
 * directly by the arguments. The first test runs a table of commands, including two cookies that
 * differ in which fields are set. The second repeats the commands with decimal numbers under
 * another process locale, then puts the old locale back.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "session/wire/DeviceCommand.h"

using namespace tandor;

TEST(DeviceCommandTest, TextsAreExact) {
  // The ";" inside the value is expected unescaped in the text. An expiry date makes issession
  // false, and 1700000000.75 is sent without its fraction.
  platform::Cookie persistent{.name = "sid",
                              .value = "a;b",
                              .domain = ".a.com",
                              .path = "/p",
                              .secure = true,
                              .httpOnly = false,
                              .expiresDate = 1700000000.75};
  // With no path and no expiry date set, the expected text has path=/, issession=true and
  // expiry=0.
  platform::Cookie session{.name = "n", .value = "v", .domain = "b.org", .httpOnly = true};
  struct Case {
    std::string actual;
    const char* expected;
  };
  const Case cases[] = {
      {DeviceCommand::movieProfile("q1-3-iphone"), "mpq1-3-iphone"},
      {DeviceCommand::enterBackground(), "rc"},
      {DeviceCommand::clipboard("x y"), "cbx y"},
      {DeviceCommand::gotoLocation("http://a/?q=1"), "gohttp://a/?q=1"},
      {DeviceCommand::newTab("3"), "nt3"},
      {DeviceCommand::activateTab("3"), "at3"},
      {DeviceCommand::closeTab("3"), "ct3"},
      {DeviceCommand::reload(), "rl"},
      {DeviceCommand::stopLoading(), "st"},
      {DeviceCommand::pageReady(), "pk"},
      {DeviceCommand::cookie(persistent),
       "schost=.a.com;path=/p;name=sid;value=a;b;issecure=true;httponly=false;issession=false;expiry=1700000000"},
      {DeviceCommand::cookie(session),
       "schost=b.org;path=/;name=n;value=v;issecure=false;httponly=true;issession=true;expiry=0"},
      {DeviceCommand::kineticScroll(120.5, -3), "ks120.500000,-3.000000,60.000000,1.030000"},
      {DeviceCommand::scrollBy(-12, 40), "sb-12,40"},
      {DeviceCommand::zoom(1.25), "zm1.250000"},
      {DeviceCommand::relayConnected("7", "10.0.0.1", 47873), "xc7;10.0.0.1;47873"},
      {DeviceCommand::relayFailed("7"), "xf7"},
      {DeviceCommand::relayClosed("7"), "xt7"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(DeviceCommandTest, NumbersUseThePointWhateverTheProcessLocale) {
  // A locale with a decimal comma, when this machine has one.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that the pointer refers to.
  std::string saved = previous ? previous : "C";
  bool switched = false;
  // A name that is not installed makes setlocale return null and leaves the locale as it was, so
  // the loop goes on to the next name.
  for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"}) {
    if (std::setlocale(LC_ALL, name)) {
      switched = true;
      break;
    }
  }
  EXPECT_EQ(DeviceCommand::zoom(1.03), "zm1.030000");
  // A decimal comma here would be indistinguishable from the commas that separate the four
  // numbers.
  EXPECT_EQ(DeviceCommand::kineticScroll(0.5, 0), "ks0.500000,0.000000,60.000000,1.030000");
  // The locale belongs to the whole process, so it is restored before the skip below, which
  // returns from the test.
  std::setlocale(LC_ALL, saved.c_str());
  // The checks above have run by now in whatever locale was in force; the skip reports that the
  // comma case was not exercised.
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma is installed";
}
