/*
 * Opens the browser screen from differing stored states and checks what its set-up leaves behind:
 * tabs, settings, cookies, the user agent and the timer. Stored state is prepared before open(),
 * since the set-up that open() triggers reads it. The tests then look at the screen, the defaults,
 * the cookie store or the requests the test site received.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "browser/FirstRunSettings.h"
#include "platform/foundation/Locale.h"
#include "platform/net/CookieStore.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

TEST_F(BrowserScreenTest, FirstLaunchOpensOneLoadingHomeTabWithEmptyLists) {
  auto& screen = open();
  ASSERT_EQ(screen.webViews().size(), 1u);
  auto tab = screen.activeBrowserObject();
  ASSERT_EQ(tab, screen.webViews().front());
  EXPECT_EQ(tab->weburl(), home());
  // The title is a placeholder until the page arrives, so it is checked before waitForTitle lets
  // the load finish.
  EXPECT_EQ(tab->webtitle(), "Loading...");
  EXPECT_TRUE(tab->isActiveView());
  EXPECT_TRUE(model().bookmarks().empty());
  EXPECT_TRUE(model().history().empty());
  int newUser = 0;
  for (const auto& hit : platform::Analytics::shared().hits()) {
    newUser += hit.type == "screenview" && hit.fields.at("screenName").string().starts_with("New User Tandor iPhone");
  }
  EXPECT_EQ(newUser, 1);
  EXPECT_TRUE(waitForTitle(*tab, "Home"));
}

TEST_F(BrowserScreenTest, OnlyTheShownRestoredTabLoads) {
  browsertests::writeTabsFile({page("one"), page("two"), page("three")}, 1);
  auto& screen = open();
  ASSERT_EQ(screen.webViews().size(), 3u);
  auto shown = screen.webViews()[1];
  EXPECT_EQ(screen.activeBrowserObject(), shown);
  EXPECT_TRUE(waitForTitle(*shown, "two"));
  // A tab that is not shown has no content view yet, which is why the site sees no request for
  // pages one and three.
  EXPECT_FALSE(screen.webViews()[0]->browser());
  EXPECT_FALSE(screen.webViews()[2]->browser());
  EXPECT_EQ(browsertests::requestsFor("/p/one"), 0);
  EXPECT_EQ(browsertests::requestsFor("/p/two"), 1);
  EXPECT_EQ(browsertests::requestsFor("/p/three"), 0);
}

TEST_F(BrowserScreenTest, TabsFileWithoutTabsOrWithoutAShownTabStillShowsOne) {
  browsertests::writeTabsFile({}, 0);
  {
    auto& screen = open();
    ASSERT_EQ(screen.webViews().size(), 1u);
    EXPECT_EQ(screen.webViews()[0]->weburl(), home());
  }
  // Index 5 lies outside the two tabs, so the first one is shown instead.
  browsertests::writeTabsFile({page("a"), page("b")}, 5);
  auto& screen = open();
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.activeBrowserObject(), screen.webViews()[0]);
  EXPECT_TRUE(screen.webViews()[0]->isActiveView());
  EXPECT_FALSE(screen.webViews()[1]->isActiveView());
}

struct SeedCase {
  const char* name;
  const char* tz;  // POSIX: "UTC-9" is nine hours east of GMT
  const char* locale;
  // An empty stored value means the key is not written before open(); an empty expected value
  // means the key must be absent afterwards.
  std::optional<std::string> storedZone, storedAccess;
  std::optional<std::string> expectedZone;
  std::optional<long> expectedAccess;
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class SetUpSeedingTest : public BrowserScreenTest, public ::testing::WithParamInterface<SeedCase> {
 protected:
  // TZ and the locale override belong to the whole process, so without this reset they would carry
  // over into later tests.
  void TearDown() override {
    ::unsetenv("TZ");
    platform::Locale::setOverride("");
    BrowserScreenTest::TearDown();
  }
};

TEST_P(SetUpSeedingTest, TimeZoneAndLocalAccessAreStoredOnce) {
  const SeedCase& c = GetParam();
  ::setenv("TZ", c.tz, 1);
  platform::Locale::setOverride(c.locale);
  if (c.storedZone) defaults().setString("QuilmTimezone", *c.storedZone);
  if (c.storedAccess) defaults().setString("QuilmDirectAccess", *c.storedAccess);
  open();
  EXPECT_EQ(defaults().stringForKey("QuilmTimezone"), c.expectedZone);
  auto access = defaults().objectForKey("QuilmDirectAccess");
  // integerValue() lets one comparison cover both the string "1" written beforehand and the value
  // the set-up stores.
  EXPECT_EQ(access ? std::optional<long>(access->integerValue()) : std::nullopt, c.expectedAccess);
}

// The stored name keeps the POSIX sign: "UTC-9" is nine hours east and gives "GMT-9". In the
// AStoredZoneStays row the same TZ is set, yet the earlier "GMT+3" survives.
INSTANTIATE_TEST_SUITE_P(
    BrowserScreen, SetUpSeedingTest,
    ::testing::Values(SeedCase{"OffsetZeroStoresNothing", "UTC0", "en_US", {}, {}, {}, {}},
                      SeedCase{"EastOfGmtIsStoredWithTheServersSign", "UTC-9", "en_US", {}, {}, "GMT-9", {}},
                      SeedCase{"WestOfGmtIsStoredWithTheServersSign", "UTC+5", "en_US", {}, {}, "GMT+5", {}},
                      SeedCase{"AStoredZoneStays", "UTC-9", "en_US", "GMT+3", {}, "GMT+3", {}},
                      SeedCase{"KoreanSetsLocalAccess", "UTC0", "ko_KR", {}, {}, {}, 2},
                      SeedCase{"AStoredLocalAccessStays", "UTC0", "ko_KR", {}, "1", {}, 1}),
    [](const ::testing::TestParamInfo<SeedCase>& info) { return std::string(info.param.name); });

TEST(FirstRunSettings, TimeZoneNameIsTheInverseOfTheOffset) {
  // Offsets are hours east, hence the flipped sign: 14 gives "GMT-14" and -12 gives "GMT+12".
  EXPECT_EQ(tandor::timezoneSettingForOffset(0), std::nullopt);
  EXPECT_EQ(tandor::timezoneSettingForOffset(14), "GMT-14");
  EXPECT_EQ(tandor::timezoneSettingForOffset(-12), "GMT+12");
}

TEST_F(BrowserScreenTest, ProfileCookiesAreSevenOnTheTwoServiceDomains) {
  open();
  // A multimap, because three of the names occur once per domain: 1 dvtype + 3 names x 2 domains =
  // 7 cookies.
  std::multimap<std::string, std::string> byName;
  for (const auto& cookie : platform::CookieStore::shared().cookies()) byName.emplace(cookie.name, cookie.domain);
  EXPECT_EQ(byName.size(), 7u);
  EXPECT_EQ(byName.count("dvtype"), 1u);
  EXPECT_EQ(byName.find("dvtype")->second, ".tandor.example");
  for (const char* name : {"country", "lang", "dvid"}) EXPECT_EQ(byName.count(name), 2u) << name;
  for (const auto& cookie : platform::CookieStore::shared().cookies()) {
    ASSERT_TRUE(cookie.expiresDate);
    // 63113832 seconds is about 730.5 days, or two years; the 60 seconds allow for time passed
    // since set-up.
    EXPECT_NEAR(*cookie.expiresDate - platform::Clock::wallSeconds(), 63113832, 60);
  }
}

TEST_F(BrowserScreenTest, ChosenUserAgentIsPresentedByNewTabs) {
  auto& screen = open();
  screen.changeUserAgentString(1);
  screen.addNewWebPageWithURL(page("agent"));
  ASSERT_TRUE(waitForTitle(*screen.activeBrowserObject(), "agent"));
  std::string agent;
  for (const auto& request : site().requests()) {
    if (request.target == "/p/agent") agent = request.header("User-Agent").value_or("");
  }
  EXPECT_NE(agent.find("Firefox/33.0"), std::string::npos) << agent;
  screen.changeUserAgentString(9);  // no such type: nothing changes
  EXPECT_NE(defaults().stringForKey("UserAgent")->find("Firefox/33.0"), std::string::npos);
}

TEST_F(BrowserScreenTest, ASecondSetUpRegistersNothingTwice) {
  auto& screen = open();
  const auto due = screen.loadingStatusTimer().fireDate();
  // The view goes on a memory warning while off screen and comes back.
  screen.view()->removeFromSuperview();
  screen.didReceiveMemoryWarning();
  ASSERT_FALSE(screen.isViewLoaded());
  // Asking for view() again rebuilds the unloaded view and so runs the set-up a second time.
  root->view()->addSubview(screen.view());
  EXPECT_TRUE(screen.loadingStatusTimer().isActive());
  EXPECT_EQ(screen.loadingStatusTimer().fireDate(), due) << "the timer of the first set-up runs on";
  std::size_t tabs = screen.webViews().size();
  // An observer registered twice would add two tabs for this one post.
  platform::NotificationCenter::defaultCenter().post("webpagesAdded");
  EXPECT_EQ(screen.webViews().size(), tabs + 1);
}

}  // namespace
