#include <gtest/gtest.h>

#include "browser/CrashWarningPage.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/net/CookieStore.h"
#include "platform/net/URLCache.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

TEST_F(BrowserScreenTest, MarkerLeftBehindShowsTheWarningWithTheAddressAsText) {
  std::string hostile = site().url("/p/x") + "?q=\"><script>document.title='owned'</script><b id=bold>";
  browsertests::writeTabsFile({hostile}, 0);
  defaults().setString("QuilmCrash", "1");
  auto& screen = open();
  screen.applicationWillEnterForeground();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(runUntil([&] { return evaluate(*tab, "document.body ? document.body.innerText : ''").find("may have caused") != std::string::npos; }));
  std::string text = evaluate(*tab, "document.body.innerText");
  EXPECT_NE(text.find("The website with url " + hostile + " may have caused"), std::string::npos) << text;
  EXPECT_EQ(evaluate(*tab, "String(document.scripts.length)"), "0");
  EXPECT_EQ(evaluate(*tab, "String(document.getElementById('bold'))"), "null");
  EXPECT_EQ(evaluate(*tab, "document.querySelector('a').getAttribute('href')"), hostile);
  EXPECT_EQ(evaluate(*tab, "document.querySelector('a').textContent"), hostile);
  EXPECT_NE(evaluate(*tab, "document.title"), "owned");
  // The marker stays until the application resigns.
  EXPECT_EQ(defaults().stringForKey("QuilmCrash"), "1");
  screen.applicationWillTerminate();
  EXPECT_FALSE(defaults().objectForKey("QuilmCrash"));
}

TEST_F(BrowserScreenTest, BecomingActiveSetsTheMarkerAndSavesIt) {
  auto& screen = open();
  screen.applicationWillEnterForeground();
  EXPECT_EQ(defaults().stringForKey("QuilmCrash"), "1");
  platform::UserDefaults saved(platform::AppFolders::preferences() / "defaults.plist");
  EXPECT_EQ(saved.stringForKey("QuilmCrash"), "1");
}

TEST_F(BrowserScreenTest, PlugInReminderShowsThreeTimesThenNoMore) {
  auto& screen = open();
  std::vector<std::string> counts;
  for (int activation = 0; activation < 5; ++activation) {
    platform::AlertView::clearShownAlerts();
    screen.alertLightningBolt();
    auto alert = platform::AlertView::lastShownAlert();
    if (!alert) continue;
    EXPECT_EQ(alert->title(), "Flash Usage");
    EXPECT_EQ(alert->tag(), 99999);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "I Understand");
    EXPECT_NE(alert->message().find("bottom right"), std::string::npos);
    counts.push_back(alert->message().substr(alert->message().find("show ") + 5, 1));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "0"}));
  EXPECT_EQ(defaults().integerForKey("QuilmBoltRemind"), 5);
}

TEST_F(BrowserScreenTest, ActivationQueuesTheReminder) {
  auto& screen = open();
  screen.applicationWillEnterForeground();
  EXPECT_FALSE(platform::AlertView::lastShownAlert());
  ASSERT_TRUE(runUntil([] { return platform::AlertView::lastShownAlert() != nullptr; }));
  EXPECT_EQ(platform::AlertView::lastShownAlert()->title(), "Flash Usage");
}

TEST_F(BrowserScreenTest, PrivateBrowsingWipesHistoryCacheAndCookiesButKeepsTheProfileCookies) {
  defaults().setString("QuilmPrivateBrowsing", "0");
  auto& screen = open();
  screen.historyData()["http://seen/"] = std::make_shared<tandor::WebLocationObject>("http://seen/", "Seen", 3);
  platform::Cookie foreign;
  foreign.name = "session";
  foreign.value = "x";
  foreign.domain = "seen.example";
  foreign.expiresDate = platform::Clock::wallSeconds() + 1000;
  platform::CookieStore::shared().setCookie(foreign);
  int removals = platform::URLCache::sharedURLCache()->removals();

  screen.applicationWillTerminate();
  screen.finishSavingHistory();

  EXPECT_TRUE(screen.historyData().empty());
  auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::documents() / "history.plist");
  ASSERT_TRUE(stored);
  EXPECT_TRUE((*stored)["history"].dictionary().empty());
  EXPECT_EQ(platform::URLCache::sharedURLCache()->removals(), removals + 1);
  auto cookies = platform::CookieStore::shared().cookies();
  EXPECT_EQ(cookies.size(), 7u);
  for (const auto& cookie : cookies) EXPECT_NE(cookie.name, "session");
  for (const auto& tab : screen.webViews()) EXPECT_EQ(tab->browserUrlHistory(), std::vector<std::string>{home()});
}

TEST_F(BrowserScreenTest, ResigningSavesTabsModeAndBookmarksAndTheNextRunRestoresThem) {
  defaults().setString("QuilmActiveMode", "2");
  {
    auto& screen = open();
    ASSERT_EQ(screen.activemode(), 2);
    screen.addNewWebPageWithURL(page("third"));
    screen.applicationWillTerminate();
  }
  EXPECT_EQ(defaults().integerForKey("QuilmActiveMode"), 2);
  EXPECT_TRUE(std::filesystem::exists(platform::AppFolders::documents() / "bookmark.plist"));
  platform::Analytics::shared().clear();
  auto& again = open();
  ASSERT_EQ(again.webViews().size(), 3u);
  EXPECT_EQ(again.webViews()[2]->weburl(), page("third"));
  EXPECT_EQ(again.activemode(), 2);
  EXPECT_TRUE(platform::Analytics::shared().hits().empty());  // no longer a first use
}

TEST(CrashWarningPage, EscapesTheAddressAndLinksOnlyToWebAddresses) {
  std::string page = tandor::crashWarningPage("data:image/png;base64,AAAA", "http://a/?x=<b>&y=\"q\"");
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,AAAA\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"http://a/?x=&lt;b&gt;&amp;y=&quot;q&quot;\">"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  std::string script = tandor::crashWarningPage("data:image/png;base64,AAAA", "javascript:alert(1)");
  EXPECT_EQ(script.find("<a "), std::string::npos);
  EXPECT_NE(script.find("You can reload javascript:alert(1) or"), std::string::npos);
}

}  // namespace
