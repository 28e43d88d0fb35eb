// The browser screen's configuration profile, asked of a loopback web service: when it is
// asked, how its tags run, and what each part of the reply changes.
#include <algorithm>
#include <optional>

#include "browser/BrowserAddresses.h"
#include "shell/AdViewController.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace browsertests {
namespace {

// Put back before every allocation case, so a case that expects this address again shows that its
// reply left the search alone.
constexpr const char* kBuiltInSearch = "http://www.search.example/search?hl=en&q=";

// Answers come from a web service that belongs to the test itself, not from the shared
// webService(), so the requests it counts are this test's alone.
class ProfileTest : public BrowserScreenTest {
 protected:
  // The base set-up points the service host at the shared web service, so this service's address
  // has to be set after it and before open(), which sends the first request.
  void SetUp() override {
    BrowserScreenTest::SetUp();
    tandor::setServiceHost(service.hostAndPort());
    for (const char* key :
         {"QuilmAdsAllocate", "v", "update", "forceMessage", "QuilmBWProf", "QuilmInactive", "sclimit", "sc"}) {
      defaults().removeObjectForKey(key);
    }
  }

  void TearDown() override {
    // The screen was given a bare pointer to the strip, so it is taken back while the screen still
    // exists; the base tear-down releases the screen. The check covers a test that ended before
    // open().
    if (browser) browser->setAdViewController(nullptr);
    BrowserScreenTest::TearDown();
  }

  // Opens the screen with a banner strip; the set-up's request gets `reply`.
  tandor::BrowserViewController& openAnswering(const std::string& reply, int status = 200) {
    // The reply has to be in place before open(), because the screen's set-up sends a request of
    // its own. The strip is attached before the wait, so it is there when the answer is applied.
    service.setProfileReply(reply, status);
    auto& screen = open();
    screen.setAdViewController(strip.get());
    // An ASSERT macro cannot be used in a function that returns a value, so a timeout is recorded
    // here and the test goes on.
    EXPECT_TRUE(awaitProfile());
    return screen;
  }

  // Asks again (as becoming active does, without its other steps) and waits for the answer.
  bool askAgain(const std::string& reply, int status = 200) {
    service.setProfileReply(reply, status);
    browser->profileConnections().sendProfileRequest();
    return awaitProfile();
  }

  // receivedData() has an entry, keyed by tag, for each request still under way, so empty means
  // that all of them have ended, whether well or badly. Call it only after sending: with nothing
  // under way it returns true at once.
  bool awaitProfile() {
    return runUntil([&] { return browser->profileConnections().receivedData().empty(); });
  }

  std::vector<testsupport::TestHttpRequest> profileRequests() const { return service.requests(); }

  // The marker keeps a missing key apart from a stored empty string. The case with empty fields
  // needs this: there "update" is stored as "" while "sclimit" is not stored at all.
  static std::string stored(const char* key) { return defaults().stringForKey(key).value_or("<absent>"); }

  peers::ProductWebService service;
  std::shared_ptr<tandor::AdViewController> strip = std::make_shared<tandor::AdViewController>();
};

// The allocation goes into the JSON text unescaped, so it must hold no quotation mark or
// backslash.
std::string reply(const std::string& allocation) { return R"({"adsallocate":")" + allocation + R"("})"; }

TEST_F(ProfileTest, AskedAtSetUpAndOnBecomingActiveWithoutAskingForAHost) {
  auto& screen = openAnswering("{}");
  ASSERT_EQ(profileRequests().size(), 1u);
  screen.applicationWillEnterForeground();
  ASSERT_TRUE(awaitProfile());
  // The set-up's request comes first and the foreground one second. Only the two ends of the
  // address are compared, so the id in between may be anything.
  auto asked = profileRequests();
  ASSERT_EQ(asked.size(), 2u);
  for (auto& request : asked) {
    EXPECT_TRUE(request.target.starts_with("/AppsProfile?appid=firefox_iphone4&mode=ipad&id=")) << request.target;
    EXPECT_TRUE(request.target.ends_with("&host=NO")) << request.target;
    EXPECT_EQ(request.header("Cache-Control"), "no-cache");
  }
}

TEST_F(ProfileTest, TagsRunToTwentyThousandThenStartAgainAtZero) {
  auto& screen = openAnswering("{}");
  EXPECT_EQ(screen.profileConnections().connectioncount(), 1);  // the set-up's request
  // The count moves on before each request and becomes its tag. From 19999 the three requests take
  // 20000, then 0 in place of 20001, then 1.
  screen.profileConnections().setConnectioncount(19999);
  std::vector<std::string> tags;
  for (int i = 0; i < 3; ++i) {
    screen.profileConnections().sendProfileRequest();
    tags.push_back(std::to_string(screen.profileConnections().connectioncount()));
    // The entry is looked for before the run loop gets a chance to deliver the answer, which would
    // remove it.
    EXPECT_TRUE(screen.profileConnections().receivedData().contains(tags.back()));
  }
  EXPECT_EQ(tags, (std::vector<std::string>{"20000", "0", "1"}));
  ASSERT_TRUE(awaitProfile());
  // One request from the set-up and three from the loop.
  EXPECT_EQ(profileRequests().size(), 4u);
}

// Fields after the banner allocation: 6 search, 7 home page, 8 and 9 share text and link,
// 10 version, 11 update, 12 forced message, 13 bandwidth profiles, 14 inactivity, 15 limit.
TEST_F(ProfileTest, AllocationFieldsApplyByPositionAndLength) {
  // The values expected after the reply. Those from version to limit are read from the defaults,
  // where "<absent>" means that the key was not written.
  struct Case {
    const char* name;
    std::string allocation;
    std::string search, home, shareText, shareLink;
    std::string version, update, message, bandwidth, inactive, limit;
  };
  const std::string absent = "<absent>";
  const std::string h = home();
  const Case cases[] = {
      {"fewer than five fields: only the allocation", "10,20,30", kBuiltInSearch, h, "", "", absent, absent, absent,
       absent, absent, absent},
      {"seven fields: the search address, not the home page", "10,20,30,40,0,x,http://find.example/?q=",
       "http://find.example/?q=", h, "", "", absent, absent, absent, absent, absent, absent},
      {"all fields",
       "10,20,30,40,0,x,http://find.example/?q=,http://start.example/,Get it,http://get.example/,2.5,YES,"
       "hello,a:2:1:3,600,9",
       "http://find.example/?q=", "http://start.example/", "Get it", "http://get.example/", "2.5", "YES", "hello",
       "a:2:1:3", "600", "9"},
      {"bandwidth profiles of five characters are not kept", "10,20,30,40,0,x,s,p,t,l,1,NO,m,a:2:1,,", "s", "p", "t",
       "l", "1", "NO", "m", absent, absent, absent},
      {"bandwidth profiles of six characters are kept", "10,20,30,40,0,x,s,p,t,l,1,NO,m,a:2:13,,", "s", "p", "t", "l",
       "1", "NO", "m", "a:2:13", absent, absent},
      {"empty fields: 6 to 12 applied, 13 to 15 skipped", "10,20,30,40,0,,,,,,,,,,,", "", "", "", "", "", "", "",
       absent, absent, absent},
  };
  // One screen serves all the cases, so whatever a reply can change is put back before each;
  // otherwise a value left by the case before could pass for one that this reply set. The stored
  // allocation needs no reset, since each case overwrites it with a different one.
  auto& screen = openAnswering("{}");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    screen.setPartnerSearchString(kBuiltInSearch);
    model().setHomepageURL(h);
    defaults().setString("QuilmHomePage", h);
    screen.facebookAppController()->setDownloadlinktext("");
    screen.facebookAppController()->setDownloadlink("");
    for (const char* key : {"v", "update", "forceMessage", "QuilmBWProf", "QuilmInactive", "sclimit"}) {
      defaults().removeObjectForKey(key);
    }

    ASSERT_TRUE(askAgain(reply(c.allocation)));
    EXPECT_EQ(strip->adsAllocation(), c.allocation);
    EXPECT_EQ(stored("QuilmAdsAllocate"), c.allocation);
    EXPECT_EQ(screen.partnerSearchString(), c.search);
    // The suggestion table under the address bar has a search address of its own, which must
    // follow the screen's.
    EXPECT_EQ(controllers().onViews()->addressBar.urlSuggestTableViewController().searchURL(), c.search);
    EXPECT_EQ(model().homepageURL(), c.home);
    EXPECT_EQ(stored("QuilmHomePage"), c.home);
    EXPECT_EQ(screen.facebookAppController()->downloadlinktext(), c.shareText);
    EXPECT_EQ(screen.facebookAppController()->downloadlink(), c.shareLink);
    EXPECT_EQ(stored("v"), c.version);
    EXPECT_EQ(stored("update"), c.update);
    EXPECT_EQ(stored("forceMessage"), c.message);
    EXPECT_EQ(stored("QuilmBWProf"), c.bandwidth);
    EXPECT_EQ(stored("QuilmInactive"), c.inactive);
    EXPECT_EQ(stored("sclimit"), c.limit);
  }
}

TEST_F(ProfileTest, SessionCountAndHouseAdAreTakenFromTheReply) {
  // The session count arrives here as a string and in the second reply as a number; both must read
  // back as an integer.
  openAnswering(R"({"sc":"7","houseadurl":"http://ads.example/a.png","houseadtarget":"http://ads.example/go"})");
  EXPECT_EQ(defaults().integerForKey("sc"), 7);
  EXPECT_EQ(strip->houseAdURL(), "http://ads.example/a.png");
  EXPECT_EQ(strip->houseAdtargetURL(), "http://ads.example/go");

  ASSERT_TRUE(askAgain(R"({"sc":12})"));
  EXPECT_EQ(defaults().integerForKey("sc"), 12);
  // The second reply names no house ad, and that clears the addresses from the first instead of
  // keeping them.
  EXPECT_EQ(strip->houseAdURL(), "");
  EXPECT_EQ(strip->houseAdtargetURL(), "");
}

TEST_F(ProfileTest, EachChangeOfTheForcedMessageShowsTheBrowserPageOnce) {
  const std::string page = tandor::BrowserAddresses::fromResources().browserPageURL;
  // Guards the counts below: with a wrong or empty address, a count of zero would prove nothing.
  ASSERT_TRUE(page.ends_with("/Browser"));
  // The trailing comma ends field 6, so home() lands in field 7 and leaves the home page as it is,
  // and the last word of each reply is field 12, the forced message.
  const std::string fields = "10,20,30,40,0,x,http://find.example/?q=,";
  auto& screen = openAnswering(reply(fields + home() + ",t,l,1,NO,first"));
  auto tab = screen.activeBrowserObject();
  auto shown = [&] { return std::count(tab->browserUrlHistory().begin(), tab->browserUrlHistory().end(), page); };
  EXPECT_EQ(stored("forceMessage"), "first");

  ASSERT_TRUE(askAgain(reply(fields + home() + ",t,l,1,NO,first")));
  // The count takes in both replies so far: neither storing the first message nor repeating it
  // opened the page.
  EXPECT_EQ(shown(), 0);

  ASSERT_TRUE(askAgain(reply(fields + home() + ",t,l,1,NO,second")));
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(tab->weburl(), page);
  EXPECT_EQ(tab->webtitle(), "Loading...");
  EXPECT_EQ(stored("forceMessage"), "second");

  ASSERT_TRUE(askAgain(reply(fields + home() + ",t,l,1,NO,second")));
  EXPECT_EQ(shown(), 1);
}

TEST_F(ProfileTest, AReplyInUtf8IsApplied) {
  const std::string allocation = "10,20,30,40,0,x,http://s\xc3\xb8k.example/?q=";
  auto& screen =
      openAnswering(R"({"adsallocate":")" + allocation + R"(","houseadtarget":"http://ads.example/\u00e9t\u00e9"})");
  EXPECT_EQ(stored("QuilmAdsAllocate"), allocation);
  EXPECT_EQ(screen.partnerSearchString(), "http://s\xc3\xb8k.example/?q=");
  EXPECT_EQ(strip->houseAdtargetURL(), "http://ads.example/\xc3\xa9t\xc3\xa9");
}

// After a good reply: an error status, a broken connection or an oversized reply changes nothing;
// a success whose body is not a JSON object empties the profile, removes the allocation and
// clears the house ad.
TEST_F(ProfileTest, FailedAndUnreadableRepliesKeepWhatTheyMust) {
  const std::string allocation = "10,20,30,40,0,x,http://find.example/?q=,http://start.example/";
  const std::string good = R"({"adsallocate":")" + allocation + R"(","sc":3,"houseadurl":"http://ads.example/a.png"})";
  struct Case {
    const char* name;
    testsupport::TestHttpResponse answer;
    bool wiped;
  };
  // A valid profile that differs from the good one in allocation, search address and session
  // count, so applying the body of an error reply would show in the checks below.
  const std::string changed = R"({"adsallocate":"1,2,3,4,5,6,http://other.example/?q=","sc":9})";
  // The oversized reply holds 1,100,000 digits, a little over the 1,048,576 bytes of 1 MiB.
  const Case cases[] = {
      {"500 with a JSON body",
       {.status = 500, .headers = {{"Content-Type", "application/json"}}, .body = changed},
       false},
      {"404 page", {.status = 404, .headers = {{"Content-Type", "text/html"}}, .body = "<html>gone</html>"}, false},
      {"connection cut", {.cut = true}, false},
      {"a reply above 1 MiB",
       {.status = 200, .body = R"({"adsallocate":")" + std::string(1100000, '1') + R"("})"},
       false},
      {"200 that is not JSON",
       {.status = 200, .headers = {{"Content-Type", "text/html"}}, .body = "<html>hi</html>"},
       true},
      {"200 with a JSON array", {.status = 200, .body = "[1,2]"}, true},
  };
  auto& screen = openAnswering(good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from the good profile again, so one that wipes it does not leave the next
    // with nothing to lose.
    ASSERT_TRUE(askAgain(good));
    ASSERT_FALSE(screen.profiledict().empty());

    // askAgain() takes only a body and a status, so an answer with headers or a cut connection is
    // handed to the service directly.
    service.setProfileReply(c.answer);
    screen.profileConnections().sendProfileRequest();
    // A failed request must drop its entry too, or this wait would run out.
    ASSERT_TRUE(awaitProfile());
    EXPECT_EQ(screen.profiledict().empty(), c.wiped);
    EXPECT_EQ(stored("QuilmAdsAllocate"), c.wiped ? "<absent>" : allocation);
    EXPECT_EQ(strip->adsAllocation(), c.wiped ? std::nullopt : std::optional<std::string>(allocation));
    EXPECT_EQ(strip->houseAdURL(), c.wiped ? "" : "http://ads.example/a.png");
    // What only a readable reply changes stays in every case.
    EXPECT_EQ(screen.partnerSearchString(), "http://find.example/?q=");
    EXPECT_EQ(model().homepageURL(), "http://start.example/");
    EXPECT_EQ(defaults().integerForKey("sc"), 3);
  }
}

}  // namespace
}  // namespace browsertests
