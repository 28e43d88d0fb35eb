/*
 * Checks how a colon-separated site list reply is parsed, stored and used to allow or block
 * addresses, and how a web filtering service is asked about single hosts. The parser splits a
 * reply into headers, a blacklist and an optional whitelist; the manager writes them to the user
 * defaults, where its static lookups find them. The lookups therefore depend on what was stored
 * last, by whichever manager, and the fixture clears the lists before each test. Publisher
 * settings and the host caches are read through a manager object instead. Tests that need a server
 * run one locally and count its requests.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "browser/sitelists/BlackListManager.h"
#include "browser/sitelists/SiteListReply.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace {

using namespace tandor;
using Entries = std::vector<std::string>;

TEST(SiteListReply, HeadersComeOffTheBlacklist) {
  // Header fields lose their prefix, so "PPlay 1" leaves "1", and do not end up among the
  // blacklist entries.
  auto reply = parseSiteListReply("Version 3:PPlay 1:PDload 0:bad.example:word");
  EXPECT_EQ(reply.version, "3");
  EXPECT_EQ(reply.play, "1");
  EXPECT_EQ(reply.download, "0");
  EXPECT_EQ(reply.blacklist, (Entries{"bad.example", "word"}));
  // Without the marker there is no whitelist at all, which is different from an empty one.
  EXPECT_FALSE(reply.whitelist);
}

TEST(SiteListReply, TheMarkerSplitsTheListsWhereverItStands) {
  auto early = parseSiteListReply("a:whiteliststart:good.example");
  EXPECT_EQ(early.blacklist, Entries{"a"});
  EXPECT_EQ(early.whitelist, Entries{"good.example"});
  auto late = parseSiteListReply("Version 2:bad.example:other.example:whiteliststart:good.example:fine.example");
  EXPECT_EQ(late.blacklist, (Entries{"bad.example", "other.example"}));
  EXPECT_EQ(late.whitelist, (Entries{"good.example", "fine.example"}));
  // A marker with nothing after it gives a whitelist that is present but empty. The manager treats
  // the two differently: a missing list allows everything, an empty one hardly anything.
  EXPECT_EQ(parseSiteListReply("whiteliststart").whitelist, Entries{});
}

TEST(SiteListReply, EmptyEntriesMatchNothing) {
  // The two trailing colons leave empty fields. Every string contains the empty string, so an
  // entry of that kind would block every address if it were compared like the others.
  auto reply = parseSiteListReply("bad.example::");
  EXPECT_FALSE(containsAnyEntry("http://fine.example/", reply.blacklist));
  EXPECT_TRUE(containsAnyEntry("http://bad.example/", reply.blacklist));
}

class BlackListManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called first so that the temporary home is in place before the defaults are touched.
    home();
    platform::RunLoop::main();
    // All tests of this fixture share one home, so lists and the download entry left by an earlier
    // test must go. Other keys, such as "v", are not cleared, and a test that reads one has to
    // store it first.
    platform::UserDefaults::standard().removeObjectForKey("blacklist");
    platform::UserDefaults::standard().removeObjectForKey("whitelist");
    platform::UserDefaults::standard().removeObjectForKey("blacklistlastdownload");
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
  }
  static testsupport::TempHome& home() {
    static testsupport::TempHome home;
    return home;
  }
  // Both service addresses point at a loopback port where no server is expected, so a test that
  // sends a request by mistake does not reach a real one.
  BlackListManager manager{{"http://127.0.0.1:1", "http://127.0.0.1:1", "product.test", "maker.test"}};
};

TEST_F(BlackListManagerTest, AReplyStoresItsHeadersAndLists) {
  manager.requestFinished("Version 3:PPlay 1:PDload 0:PPhoneV 2.1:PPadV 3.1:bad.example:word");
  auto& defaults = platform::UserDefaults::standard();
  EXPECT_EQ(defaults.stringForKey("v"), "3");
  EXPECT_EQ(defaults.stringForKey("pply"), "1");
  EXPECT_EQ(defaults.stringForKey("pdwnld"), "0");
  // The reply has one version for phones and one for pads. SetUp chose the phone idiom, so 2.1 is
  // stored and 3.1 is not.
  EXPECT_EQ(defaults.stringForKey("pereversion"), "2.1");
  EXPECT_TRUE(BlackListManager::isURLinBlackList("http://bad.example/x"));
  // Entries are matched anywhere in the address, so a word in the query is enough.
  EXPECT_TRUE(BlackListManager::isURLinBlackList("http://a/?q=word"));
  EXPECT_FALSE(BlackListManager::isURLinBlackList("http://good.example/"));
  // The text contains the entry "word", so only its short length keeps it from matching.
  EXPECT_FALSE(BlackListManager::isURLinBlackList("word1234"));  // 8 characters
  EXPECT_FALSE(BlackListManager::isURLinBlackList(std::nullopt));
}

TEST_F(BlackListManagerTest, TheWhitelistAllowsEverythingUntilOneIsStored) {
  EXPECT_TRUE(BlackListManager::isURLinWhiteList("http://any.example/"));
  // Stores an empty whitelist, which from then on refuses ordinary addresses, while about:blank
  // still passes.
  manager.requestFinished("bad.example:whiteliststart");
  EXPECT_FALSE(BlackListManager::isURLinWhiteList("http://any.example/"));
  EXPECT_TRUE(BlackListManager::isURLinWhiteList("about:blank"));
  manager.requestFinished("bad.example:whiteliststart:good.example");
  EXPECT_TRUE(BlackListManager::isURLinWhiteList("http://good.example/"));
  EXPECT_FALSE(BlackListManager::isURLinWhiteList("http://other.example/"));
}

TEST_F(BlackListManagerTest, DomainCachesAreEmptiedPastFiveHundredAndOne) {
  // Fills the cache with host0 to host500, the 501 names it may hold. The next addition empties it
  // and then stores the new name, which leaves a size of 1.
  for (int i = 0; i < 501; ++i) manager.addDomainToWhiteList("host" + std::to_string(i));
  EXPECT_EQ(manager.domainWhiteList()->size(), 501u);
  manager.addDomainToWhiteList("next");
  EXPECT_EQ(manager.domainWhiteList()->size(), 1u);
  EXPECT_TRUE(manager.isDomaininWhiteList("next"));
  // The two caches are separate, so a host added to one does not show up in the other.
  EXPECT_FALSE(manager.isDomaininBlackList("next"));
}

TEST_F(BlackListManagerTest, IPAddresses) {
  for (const char* good : {"1.2.3.4", "255.255.255.255"}) EXPECT_TRUE(BlackListManager::isValidIPAddress(good)) << good;
  // Refused are too few or too many parts, a first part of 0, letters and the empty string.
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "0.1.2.3", "a.b.c.d", ""}) {
    EXPECT_FALSE(BlackListManager::isValidIPAddress(bad)) << bad;
  }
}

TEST_F(BlackListManagerTest, PublishersByPathBeforeHostAndSaved) {
  // The first row is the header, and each later row holds address, flash mode, navigation mode and
  // tracking ID. The row "short,1" has too few fields and is skipped, which leaves two publishers.
  manager.parsePublisherSetting(
      "FlashURL,auto,nav,track\r\nexample.com,auto,1,T1\r\nexample.com/games,noautoflash,2,T2\r\nshort,1");
  auto byPath = manager.isPublisherURLInWhiteList("http://www.example.com/games/1");
  ASSERT_TRUE(byPath);
  EXPECT_EQ(byPath->trackingID(), "T2");
  EXPECT_EQ(byPath->navigationMode(), 2);
  EXPECT_EQ(manager.isPublisherURLInWhiteList("http://www.example.com/news")->trackingID(), "T1");
  EXPECT_FALSE(manager.isPublisherURLInWhiteList("http://other.test/"));
  // No row names about:blank; it gets fixed settings with flash off and no tracking.
  auto blank = manager.isPublisherURLInWhiteList("about:blank");
  EXPECT_EQ(blank->autoFlashMode(), "noautoflash");
  EXPECT_EQ(blank->trackingID(), "none");

  // Parsing also saves the settings to a file, with each publisher under its address, path
  // included.
  auto root =
      platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::documents() / "pubset.plist");
  ASSERT_TRUE(root);
  auto restored = platform::KeyedUnarchiver::decode<PublisherObject>((*root)["pubset"]["example.com/games"]);
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->autoFlashMode(), "noautoflash");
  EXPECT_EQ(restored->trackingID(), "T2");

  // Text without the header row is ignored as a whole and the earlier two publishers stay.
  manager.parsePublisherSetting("no header here");
  EXPECT_EQ(manager.publisherSettings()->size(), 2u);
}

class FilteringServiceTest : public BlackListManagerTest {
 protected:
  // The handler reads `status` and `answer` for each request, so a test sets them before it asks.
  // Both are declared before `service`, and `messages` before `observer`, so that what the
  // callbacks use outlives them.
  std::atomic<int> status{200};
  std::string answer = "0";
  testsupport::TestHttpServer service{[this](const testsupport::TestHttpRequest&) {
    return testsupport::TestHttpResponse{status.load(), {{"Content-Type", "text/plain"}}, answer};
  }};
  std::vector<platform::Dictionary> messages;
  platform::ObserverToken observer = platform::NotificationCenter::defaultCenter().addObserver(
      "showMessageBottomNotify", [this](const platform::Notification& n) { messages.push_back(n.userInfo); });
  // The second address is the filtering service. The first, for the list download, stays empty
  // because these tests do not fetch the list.
  BlackListManager filtering{{"", service.url(""), "product.test", "maker.test"}};
};

TEST_F(FilteringServiceTest, AnAllowedHostIsCachedAndTheQueryEscaped) {
  EXPECT_FALSE(filtering.isSchoolURLInBlackList("http://ok.example/a?b=c&d=e"));
  EXPECT_TRUE(filtering.isDomaininWhiteList("ok.example"));
  ASSERT_EQ(service.requests().size(), 1u);
  // The whole address travels as one parameter. Unescaped, its "&d=e" would be read as a further
  // parameter of the request to the service.
  EXPECT_EQ(service.requests()[0].target, "/Blacklist?s=0&u=http%3A%2F%2Fok.example%2Fa%3Fb%3Dc%26d%3De");
  // Same host, different path: the answer comes from the cache and the request count stays at 1.
  EXPECT_FALSE(filtering.isSchoolURLInBlackList("http://ok.example/other"));
  EXPECT_EQ(service.requests().size(), 1u);
  EXPECT_TRUE(messages.empty());
}

TEST_F(FilteringServiceTest, AnyOtherAnswerBlocksAndReports) {
  answer = "1";
  EXPECT_TRUE(filtering.isSchoolURLInBlackList("http://bad.example/"));
  EXPECT_TRUE(filtering.isDomaininBlackList("bad.example"));
  EXPECT_TRUE(filtering.isSchoolURLInBlackList("http://bad.example/again"));
  EXPECT_EQ(service.requests().size(), 1u);
  // Both blocked pages are reported, although the second was decided from the cache without a
  // request.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].at("message").string(), "URL Blocked: http://bad.example/");
  EXPECT_EQ(messages[1].at("urlblock").string(), "http://bad.example/again");
}

TEST_F(FilteringServiceTest, AnUnreachableServiceBlocksWithItsErrorAndCachesNothing) {
  BlackListManager unreachable{{"", "http://127.0.0.1:1", "product.test", "maker.test"}};
  EXPECT_TRUE(unreachable.isSchoolURLInBlackList("http://any.example/"));
  // The cache was not even created. A failure blocks this one page but is not remembered, so the
  // host is asked about again next time.
  EXPECT_FALSE(unreachable.domainBlackList());
  ASSERT_EQ(messages.size(), 1u);
  // Only the start is compared, because the rest is the text of the network error.
  EXPECT_TRUE(messages[0].at("message").string().starts_with("Error reaching web filtering service - "));
  EXPECT_FALSE(filtering.isSchoolURLInBlackList("about:blank"));
}

TEST_F(BlackListManagerTest, TheListIsFetchedAtMostEverySixHoursWithBothCookies) {
  testsupport::TestHttpServer listServer([](const testsupport::TestHttpRequest&) {
    return testsupport::TestHttpResponse{200, {{"Content-Type", "text/plain"}}, "Version 7:fetched.example"};
  });
  BlackListManager fetching{{listServer.url(""), "", "product.test", "maker.test"}};
  // Replaces real time so that the test can pass six hours without waiting.
  platform::ManualClock clock;
  auto& loop = platform::RunLoop::main();
  fetching.fetchUpdatedBlacklistAsync();
  // Waits until the list can be used, not just until the request has arrived, so the reply has
  // been handled before the clock moves.
  ASSERT_TRUE(loop.runUntil([&] { return BlackListManager::isURLinBlackList("http://fetched.example/"); },
                            testsupport::kPatience));
  ASSERT_EQ(listServer.requests().size(), 1u);
  EXPECT_EQ(listServer.requests()[0].target, "/downloader/brislingblacklistiphonev2.txt");
  auto cookie = listServer.requests()[0].header("Cookie").value_or("");
  // One semicolon separates two cookies, and the first of them is "dvid".
  EXPECT_EQ(std::count(cookie.begin(), cookie.end(), ';'), 1);
  EXPECT_EQ(cookie.find("dvid="), 0u);

  // Six hours are 21600 seconds. At 21599 the second call comes too early; two more seconds make
  // 21601, so the third call fetches again and brings the count to 2.
  clock.advanceSeconds(21599);
  fetching.fetchUpdatedBlacklistAsync();
  clock.advanceSeconds(2);
  fetching.fetchUpdatedBlacklistAsync();
  ASSERT_TRUE(loop.runUntil([&] { return listServer.requests().size() == 2; }, testsupport::kPatience));
}

}  // namespace
