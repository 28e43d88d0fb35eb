/*
 * Checks what the browser keeps, shows and erases as the application becomes active, resigns and
 * starts again. The tests prepare saved files and defaults, open the screen, call its
 * applicationWillEnterForeground or applicationWillTerminate, then look at the page, the alerts
 * and the files on disk. The QuilmCrash default links two runs: entering the foreground sets it
 * and terminating removes it, so finding it already set at activation brings up the warning page.
 * History and cookies are written apart from the calls that change them, so a test finishes or
 * flushes that work before it reads the files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "browser/CrashWarningPage.h"
#include "platform/foundation/KeyedArchive.h"
#include "platform/net/CookieStore.h"
#include "platform/net/URLCache.h"
#include "platform/web/WebEngine.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

TEST_F(BrowserScreenTest, MarkerLeftBehindShowsTheWarningWithTheAddressAsText) {
  // The quote and the tags in the query would end the link's href and add a script and a bold
  // element if the address went into the page unescaped. The checks below look for exactly those
  // traces: no scripts, no element with the id bold, an unchanged title, and the full address as
  // both link target and text.
  std::string hostile = site().url("/p/x") + "?q=\"><script>document.title='owned'</script><b id=bold>";
  browsertests::writeTabsFile({hostile}, 0);
  defaults().setString("QuilmCrash", "1");
  auto& screen = open();
  screen.applicationWillEnterForeground();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(runUntil([&] {
    // The page is polled while it loads, when document.body may still be null, hence the fallback
    // to an empty string.
    return evaluate(*tab, "document.body ? document.body.innerText : ''").find("may have caused") != std::string::npos;
  }));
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
  // A second UserDefaults object reads the file itself, so this passes only if the marker has
  // reached the disk. One held in memory alone would be lost with the process, and the next run
  // would have nothing to find.
  platform::UserDefaults saved(platform::AppFolders::preferences() / "defaults.plist");
  EXPECT_EQ(saved.stringForKey("QuilmCrash"), "1");
}

TEST_F(BrowserScreenTest, PlugInReminderShowsThreeTimesThenNoMore) {
  auto& screen = open();
  std::vector<std::string> counts;
  for (int activation = 0; activation < 5; ++activation) {
    // Without this, an alert from an earlier round would be taken for a new one in the rounds that
    // show none.
    platform::AlertView::clearShownAlerts();
    screen.alertLightningBolt();
    auto alert = platform::AlertView::lastShownAlert();
    if (!alert) continue;
    EXPECT_EQ(alert->title(), "Flash Usage");
    EXPECT_EQ(alert->tag(), 99999);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "I Understand");
    EXPECT_NE(alert->message().find("bottom right"), std::string::npos);
    // Takes the one digit after "show ", which is five characters long: the number of reminders
    // still to come. The first three rounds give 2, 1 and 0, and the last two are skipped above.
    counts.push_back(alert->message().substr(alert->message().find("show ") + 5, 1));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "0"}));
  EXPECT_EQ(defaults().integerForKey("QuilmBoltRemind"), 5);
}

TEST_F(BrowserScreenTest, ActivationQueuesTheReminder) {
  auto& screen = open();
  screen.applicationWillEnterForeground();
  // The alert must not appear during the call itself; it comes only once the run loop turns, which
  // runUntil does.
  EXPECT_FALSE(platform::AlertView::lastShownAlert());
  ASSERT_TRUE(runUntil([] { return platform::AlertView::lastShownAlert() != nullptr; }));
  EXPECT_EQ(platform::AlertView::lastShownAlert()->title(), "Flash Usage");
}

// Private browsing writes nothing of its pages (history, tabs, cookies) and erases nothing of the
// person's earlier state: the history and the cookies from before are there as they were, during
// private browsing and after it; only the cache, which may hold the private pages, is emptied.
TEST_F(BrowserScreenTest, PrivateBrowsingRecordsNothingOfItsPagesAndKeepsTheEarlierHistoryAndCookies) {
  // The earlier history and the login cookie are on disk before the screen opens, so they stand
  // for what was there before private browsing.
  const std::string earlier = "http://earlier.example/";
  platform::Dictionary history{
      {earlier, platform::KeyedArchiver::archive(tandor::WebLocationObject(earlier, "Earlier", 3))}};
  platform::KeyedArchiver::archiveRootObjectToFile(platform::Value(platform::Dictionary{{"history", history}}),
                                                   tandor::BrowserViewController::dataFilePath("history.plist"));
  auto cookie = [](const std::string& name) {
    platform::Cookie c;
    c.name = name;
    c.value = "x";
    c.domain = "earlier.example";
    // An expiry in the future makes this a cookie that is normally saved. That holds for "session"
    // too, so its absence from the file below is due to private browsing and not to its kind.
    c.expiresDate = platform::Clock::wallSeconds() + 1000;
    return c;
  };
  auto& cookies = platform::CookieStore::shared();
  cookies.setCookie(cookie("login"));
  ASSERT_TRUE(cookies.flush());
  // The stored value "0" is what turns private browsing on here.
  defaults().setString("QuilmPrivateBrowsing", "0");
  auto& screen = open();
  // The engine is shared by the tests of this process, and a failing ASSERT returns from the
  // middle of this one. The destructor puts the engine back on the record on that path as well;
  // after a full run it merely repeats the call made near the end.
  struct BackOnTheRecord {
    ~BackOnTheRecord() { platform::WebEngine::shared().setOffTheRecord(false); }
  } backOnTheRecord;
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  tab->content()->loadRequest(page("private"));
  ASSERT_TRUE(waitForTitle(*tab, "private"));
  ASSERT_TRUE(runUntil([&] { return tab->isLoading() == 0; }));
  cookies.setCookie(cookie("session"));
  // Counted after the page has finished loading, so that the one extra removal expected below
  // belongs to terminating.
  int removals = platform::URLCache::sharedURLCache()->removals();

  screen.applicationWillTerminate();
  ASSERT_TRUE(model().finishSavingHistory());
  ASSERT_TRUE(cookies.flush());

  // Neither the home page nor the private page has been added, in memory here or in the file
  // below.
  EXPECT_EQ(model().history().size(), 1u);
  EXPECT_TRUE(model().history().count(earlier));
  auto stored =
      platform::KeyedUnarchiver::unarchiveRootObjectFromFile(platform::AppFolders::documents() / "history.plist");
  ASSERT_TRUE(stored);
  EXPECT_EQ((*stored)["history"].dictionary().size(), 1u);
  EXPECT_TRUE((*stored)["history"].find(earlier));
  EXPECT_FALSE(std::filesystem::exists(platform::AppFolders::documents() / "webviews.plist"));
  std::ifstream in(platform::AppFolders::library() / "Cookies.plist", std::ios::binary);
  const std::string cookieFile{std::istreambuf_iterator<char>(in), {}};
  EXPECT_NE(cookieFile.find("login"), std::string::npos);
  EXPECT_EQ(cookieFile.find("session"), std::string::npos);
  EXPECT_EQ(platform::URLCache::sharedURLCache()->removals(), removals + 1);

  // Private browsing ends: its cookies go, the earlier ones are the store's again.
  platform::WebEngine::shared().setOffTheRecord(false);
  std::set<std::string> names;
  for (const auto& c : cookies.cookies()) {
    // Other domains are left out, so cookies that do not come from this test cannot change the
    // result.
    if (c.domain == "earlier.example") names.insert(c.name);
  }
  EXPECT_EQ(names, std::set<std::string>{"login"});
}

TEST_F(BrowserScreenTest, ResigningSavesTabsModeAndBookmarksAndTheNextRunRestoresThem) {
  defaults().setString("QuilmActiveMode", "2");
  {
    // The block ends the use of this reference before open() is called again for the second run.
    auto& screen = open();
    ASSERT_EQ(screen.activemode(), 2);
    screen.addNewWebPageWithURL(page("third"));
    screen.applicationWillTerminate();
  }
  EXPECT_EQ(defaults().integerForKey("QuilmActiveMode"), 2);
  EXPECT_TRUE(std::filesystem::exists(platform::AppFolders::documents() / "bookmark.plist"));
  // Hits from the first run are dropped, so whatever is found at the end was recorded by the
  // second start.
  platform::Analytics::shared().clear();
  auto& again = open();
  // Split started with the home tab and added another, so the page opened in the first run is
  // third, at index 2.
  ASSERT_EQ(again.webViews().size(), 3u);
  EXPECT_EQ(again.webViews()[2]->weburl(), page("third"));
  EXPECT_EQ(again.activemode(), 2);
  EXPECT_TRUE(platform::Analytics::shared().hits().empty());  // no longer a first use
}

TEST(CrashWarningPage, EscapesTheAddressAndLinksOnlyToWebAddresses) {
  std::string page = tandor::crashWarningPage("data:image/png;base64,AAAA", "http://a/?x=<b>&y=\"q\"");
  EXPECT_NE(page.find("<img src=\"data:image/png;base64,AAAA\">"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"http://a/?x=&lt;b&gt;&amp;y=&quot;q&quot;\">"), std::string::npos);
  // This searches the whole page, so the warning's own markup must not use a plain b element
  // either.
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  std::string script = tandor::crashWarningPage("data:image/png;base64,AAAA", "javascript:alert(1)");
  EXPECT_EQ(script.find("<a "), std::string::npos);
  // An address with another scheme gets no link but is still shown as text.
  EXPECT_NE(script.find("You can reload javascript:alert(1) or"), std::string::npos);
}

}  // namespace
