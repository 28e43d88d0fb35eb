/*
 * Checks the CommonUtils helpers that answer from stored settings, the network state, the time
 * zone, and the shared cookie and analytics objects. Tests on the fixture write settings into the
 * standard UserDefaults and compare what a helper makes of them; the identifier, time zone and key
 * tests do without the fixture. TZ and the device idiom belong to the whole process, so the tests
 * that change them set them again at their end. The identifier tests depend on order: what is
 * saved before a reload, and what has run before a fork.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/CookieStore.h"
#include "platform/net/Reachability.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Device.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using platform::NetworkStatus;
using platform::Reachability;
using platform::UserDefaults;

class CommonUtilsTest : public ::testing::Test {
 protected:
  // Members are built in the order written, so the temporary home exists before the standard
  // defaults are first asked for.
  testsupport::TempHome home;
  UserDefaults& defaults = UserDefaults::standard();
};

// The first three fields are stored as settings, then the parameter called name is asked for. An
// expected nullopt means the helper refuses to answer, which is not the same as an empty text.
struct ProfileCase {
  const char* profile;
  int index;
  // Mode 1 lowers the minimum frame buffer by one, so a stored 3 is answered as 2 and a stored 1
  // as 0. Modes 0 and 2 leave it as stored.
  int videoMode;
  const char* name;
  std::optional<std::string> expected;
};

TEST_F(CommonUtilsTest, BandwidthProfileParameters) {
  const char* twoEntries = "a:2:1:3:0.5:10:1|b:9:1:3:0.5:10:3";
  // Entries are split at "|" and fields at ":", in the order name, movie buffer, audio buffer,
  // minimum frame buffer, adjustment rate, interaction timeout, tolerance. Index 1 of the example
  // is "b:9:1:3:0.5:10:3", whose movie buffer 9 is refused because it must stay below 8. The other
  // bounds shown are audio above 0, frames 1 to 9, rate below 1, timeout below 30, and tolerance
  // above 0 up to 3. A value within its bound comes back as the stored text, so " 2" keeps its
  // blank.
  const ProfileCase cases[] = {
      // The example profile, index 1.
      {twoEntries, 1, 0, kBandwidthProfile, "b"},
      {twoEntries, 1, 0, kMovieBufferInSec, std::nullopt},
      {twoEntries, 1, 0, kPlayerToleranceInSecs, "3"},
      {twoEntries, 1, 0, kMinFrameBuffer, "3"},
      {twoEntries, 1, 1, kMinFrameBuffer, "2"},
      {twoEntries, 0, 0, kMovieBufferInSec, "2"},
      {twoEntries, 0, 2, kMinFrameBuffer, "3"},
      // Past the last entry, or negative.
      {twoEntries, 2, 0, kBandwidthProfile, std::nullopt},
      {twoEntries, -1, 0, kBandwidthProfile, std::nullopt},
      // Each bound just inside and just outside.
      {"x:7.99:0.01:1:0.99:29.9:0.01", 0, 0, kMovieBufferInSec, "7.99"},
      {"x:8:0:1:1:30:3.01", 0, 0, kMovieBufferInSec, std::nullopt},
      {"x:7.99:0.01:1:0.99:29.9:0.01", 0, 0, kAudioBufferSizeInSecs, "0.01"},
      {"x:8:0:1:1:30:3.01", 0, 0, kAudioBufferSizeInSecs, std::nullopt},
      {"x:1:1:9:0.99:29.9:3", 0, 0, kMinFrameBuffer, "9"},
      {"x:1:1:10:1:30:3", 0, 0, kMinFrameBuffer, std::nullopt},
      {"x:1:1:0:1:30:3", 0, 0, kMinFrameBuffer, std::nullopt},
      {"x:1:1:1:0.99:29.9:3", 0, 1, kMinFrameBuffer, "0"},
      {"x:1:1:9:0.99:29.9:3", 0, 0, kAdjustmentRate, "0.99"},
      {"x:1:1:9:1:30:3", 0, 0, kAdjustmentRate, std::nullopt},
      {"x:1:1:9:0.99:29.9:3", 0, 0, kInteractionModeTimeout, "29.9"},
      {"x:1:1:9:1:30:3", 0, 0, kInteractionModeTimeout, std::nullopt},
      {"x:1:1:9:1:30:3", 0, 0, kPlayerToleranceInSecs, "3"},
      {"x:1:1:9:1:30:3.01", 0, 0, kPlayerToleranceInSecs, std::nullopt},
      {"x:1:1:9:1:30:0", 0, 0, kPlayerToleranceInSecs, std::nullopt},
      // Missing fields, text that is not a number, unknown names, extra fields.
      {"x:1:1", 0, 0, kMinFrameBuffer, std::nullopt},
      {"x", 0, 0, kMovieBufferInSec, std::nullopt},
      {"x:fast:1:3", 0, 0, kMovieBufferInSec, std::nullopt},
      {"x: 2:1:3", 0, 0, kMovieBufferInSec, " 2"},
      {"x:1:1:3:0.5:10:1", 0, 0, "NOT_A_PARAMETER", std::nullopt},
      {"x:1:1:3:0.5:10:1:extra:fields", 0, 0, kPlayerToleranceInSecs, "1"},
      {"", 0, 0, kBandwidthProfile, ""},
  };
  // The three settings are overwritten in each round, so no case sees the values of the one
  // before.
  for (const auto& c : cases) {
    defaults.setString(QuilmBWProf, c.profile);
    defaults.setInteger(QuilmWifiStreamingQuality, c.index);
    defaults.setInteger(QuilmVideoMode, c.videoMode);
    EXPECT_EQ(CommonUtils::movieDecoderParameters(c.name), c.expected)
        << c.profile << " index " << c.index << " mode " << c.videoMode << " " << c.name;
  }
}

TEST_F(CommonUtilsTest, NoProfileGivesNothing) {
  // With no profile stored the answer is nullopt, whereas a stored empty profile gives an empty
  // name in the table above.
  EXPECT_EQ(CommonUtils::movieDecoderParameters(kBandwidthProfile), std::nullopt);
}

TEST_F(CommonUtilsTest, BandwidthSettingFollowsTheConnection) {
  EXPECT_EQ(CommonUtils::bandwidthSetting(), 0);
  // Stored as text on purpose: the setting must be read as a number whether it was saved as "4" or
  // as an integer.
  defaults.setString(QuilmWifiStreamingQuality, "4");
  defaults.setInteger(QuilmMobileStreamingQuality, 2);
  EXPECT_EQ(CommonUtils::bandwidthSetting(), 4);

  Reachability::setOverride(NetworkStatus::ReachableViaWWAN);
  EXPECT_EQ(CommonUtils::bandwidthSetting(), 2);
  // Text that is not a number counts as 0; the helper does not fall back to the Wi-Fi value 4.
  defaults.setString(QuilmMobileStreamingQuality, "fast");
  EXPECT_EQ(CommonUtils::bandwidthSetting(), 0);

  // Without a connection the Wi-Fi setting is the one used.
  Reachability::setOverride(NetworkStatus::NotReachable);
  EXPECT_EQ(CommonUtils::bandwidthSetting(), 4);
}

TEST_F(CommonUtilsTest, DeviceIdIsStableAcrossRestarts) {
  auto id = CommonUtils::getDeviceId();
  // The fixed 4 and the [89AB] are the version and variant digits of a random UUID; the letters
  // must be upper case.
  EXPECT_TRUE(
      std::regex_match(id, std::regex("102-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << id;
  EXPECT_EQ(CommonUtils::getDeviceId(), id);
  // Saving must come before the reload, because a reload drops unsaved values and a new identifier
  // would then be made.
  defaults.synchronize();
  defaults.reload();
  EXPECT_EQ(CommonUtils::getDeviceIdInternal(), id);
  EXPECT_NE(CommonUtils::generateUUID(), CommonUtils::generateUUID());
}

// Identifiers come from the system's random source, not from a generator copied into a child
// process, which would then make the parent's next identifiers again.
TEST(CommonUtilsIdentifiers, AForkedProcessMakesIdentifiersOfItsOwn) {
  // Called once before the fork, so that a generator seeded on first use would already be set up
  // and be copied into the child.
  CommonUtils::generateUUID();
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it runs neither the remaining tests nor the exit handlers
  // it inherited, and flushes no copied output buffers.
  if (child == 0) {
    auto id = CommonUtils::generateUUID();
    ssize_t written = ::write(fds[1], id.data(), id.size());
    ::_exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
  }
  ::close(fds[1]);
  auto mine = CommonUtils::generateUUID();
  std::string theirs(64, '\0');
  // The parent has closed its own write end, so a child that dies without writing gives end of
  // file and n is 0; otherwise this read would block.
  ssize_t n = ::read(fds[0], theirs.data(), theirs.size());
  ::close(fds[0]);
  // The child is reaped before the assertions, since a failed ASSERT returns from the test at
  // once.
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_GT(n, 0);
  theirs.resize(static_cast<size_t>(n));
  // Equal length shows that the whole identifier arrived; a cut-off text would differ from mine
  // and pass the next check for the wrong reason.
  EXPECT_EQ(theirs.size(), mine.size());
  EXPECT_NE(theirs, mine);
}

TEST_F(CommonUtilsTest, InstallationIdIsSavedAtOnce) {
  auto id = CommonUtils::getInstallationId();
  // Unlike the device identifier test, nothing calls synchronize first, so the identifier survives
  // only if the helper saved it itself.
  defaults.reload();  // drops anything unsaved
  EXPECT_EQ(CommonUtils::getInstallationId(), id);
}

TEST(CommonUtilsTimeZone, GmtOffsetTruncatesTowardZero) {
  const char* saved = std::getenv("TZ");
  // The text is copied because setenv may invalidate the pointer from getenv; afterwards saved
  // only tells whether TZ was set.
  std::string previous = saved ? saved : "";
  // POSIX zone texts count hours west of Greenwich, so "IST-5:30" lies 5.5 hours east and gives 5.
  // "NST3:30" is -3.5 hours and gives -3, where rounding down would give -4.
  const std::pair<const char*, int> zones[] = {{"UTC0", 0},  {"IST-5:30", 5},  {"NST3:30", -3},
                                               {"EST5", -5}, {"ACST-9:30", 9}, {"JST-9", 9}};
  for (const auto& [zone, hours] : zones) {
    setenv("TZ", zone, 1);
    EXPECT_EQ(CommonUtils::getDeviceGMTOffset(), hours) << zone;
  }
  if (saved)
    setenv("TZ", previous.c_str(), 1);
  else
    unsetenv("TZ");
}

TEST(CommonUtilsKeys, KeyValues) {
  // Named keys have fixed codes, and a single character gives its code point: the two bytes C3 A9
  // are U+00E9. An empty key gives 0.
  const std::pair<const char*, std::uint32_t> cases[] = {
      {"a", 97},       {"left", 0xff51}, {"up", 0xff52}, {"right", 0xff53},     {"down", 0xff54}, {"space", 0x20},
      {"tab", 0xff09}, {"pgup", 0x21},   {"pgdn", 0x22}, {"backspace", 0xff08}, {"", 0},          {"\xC3\xA9", 0xE9},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(CommonUtils::getKeyValue(key), code) << key;
  // Nine is the number of named keys in the table above.
  EXPECT_EQ(CommonUtils::getASCIIDict().size(), 9u);
  // The digits come from code points, not from UTF-8 bytes, which would give "41c3a9".
  EXPECT_EQ(CommonUtils::stringToHex("A\xC3\xA9"), "41e9");
  EXPECT_EQ(CommonUtils::stringToHex("\xE2\x82\xAC"), "20ac");
}

TEST_F(CommonUtilsTest, SiteIdIsTrimmedOfBlanksAndLineBreaks) {
  EXPECT_EQ(CommonUtils::getSchoolSiteID(), std::nullopt);
  // The line break in the middle goes as well as those at the ends, so the two parts join to
  // "site42".
  defaults.setString(QuilmSchoolSiteID, "  site\r\n42\r\n");
  EXPECT_EQ(CommonUtils::getSchoolSiteID(), "site42");
}

TEST_F(CommonUtilsTest, CookieHelperStoresAnExpiringCookie) {
  platform::ManualClock clock;
  CommonUtils::setCookiePropertiesValueDomainTimeInterval("lang", "en", ".service.example", 63113832);
  auto cookies = platform::CookieStore::shared().cookiesForURL("http://www.service.example/AppsProfile");
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "lang");
  EXPECT_EQ(cookies[0].value, "en");
  EXPECT_EQ(cookies[0].path, "/");
  EXPECT_NEAR(*cookies[0].expiresDate, platform::Clock::wallSeconds() + 63113832, 1e-3);
}

TEST_F(CommonUtilsTest, AnalyticsEventCarriesTheProductLabelAndKeepsTheScreenName) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  auto& analytics = platform::Analytics::shared();
  // The analytics object is shared, so hits of earlier tests would spoil the count of one below.
  analytics.clear();
  // The first argument becomes the screen name, not the category; the category is filled with the
  // product label.
  CommonUtils::analyticsTrackEventActionEventLabelEventValue("Browser", "Search", "query", platform::Value(1));
  EXPECT_EQ(CommonUtils::trackProductName(), "Tandor iPhone v1.0.0");
  auto hits = analytics.hits();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].fields["category"].string(), "Tandor iPhone v1.0.0");
  EXPECT_EQ(hits[0].fields["action"].string(), "Search");
  EXPECT_EQ(hits[0].fields["value"].integerValue(), 1);
  EXPECT_EQ(analytics.screenName(), "Browser");
  // The idiom is process-wide, so the tablet is set again for the tests that follow.
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
}
