// The browser screen's page tools on the real engine: find in page, the font step, printing,
// the location, what's-new and house-ad pages, and the alerts of a tab that streams a session.
#include "browser/BrowserAddresses.h"
#include "common/ServiceHost.h"
#include "platform/services/PrintService.h"
#include "shell/AdViewController.h"
#include "tests/browser/BrowserScreenFixture.h"
#include "tests/browser/tabs/RecordingContentView.h"

namespace browsertests {
namespace {

testsupport::TestHttpServer& toolSite() {
  // The page replaces window.alert with a function that sets window.alerted, so a search text that
  // ran as script would leave a trace the test can read.
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto html = [](const std::string& body) {
      return testsupport::TestHttpResponse{
          200,
          {{"Content-Type", "text/html; charset=utf-8"}},
          "<html><head><title>tools</title><script>window.alert = function () { window.alerted = true; };</script>"
          "</head><body style='font-size:16px'><p id='text'>" +
              body + "</p></body></html>"};
    };
    // Five matches for "apple": one stands inside <b> and one is written "Apple", so the count
    // needs a search that enters nested elements and ignores case.
    if (request.target == "/five") return html("apple one <b>apple</b> two apple three Apple four apple five");
    if (request.target == "/quotes") return html("He said 'hi' and &quot;bye&quot; then ');alert(1);// ended");
    return testsupport::TestHttpResponse{404, {{"Content-Type", "text/html"}}, "missing"};
  });
  return server;
}

class PageToolsTest : public BrowserScreenTest {
 protected:
  tandor::BrowserViewController& openOn(const std::string& path) {
    auto& screen = open();
    auto tab = screen.activeBrowserObject();
    // The home page has to be finished before the next load starts. The pages served here share
    // the title "tools", which the 404 answer lacks, so a wrong path fails the second wait.
    EXPECT_TRUE(waitForTitle(*tab, "Home"));
    tab->content()->loadRequest(toolSite().url(path));
    EXPECT_TRUE(waitForTitle(*tab, "tools"));
    return screen;
  }

  // Types `text` into the find field and presses Return.
  int find(tandor::BrowserViewController& screen, const std::string& text) {
    // Goes the way the keyboard does: Return in the field runs the search through the screen. The
    // count is read straight afterwards, so it must be in findInPage by the time the call returns.
    auto& field = *controllers().onViews()->findInPage.searchTextField();
    field.setText(text);
    screen.textFieldShouldReturn(field);
    return controllers().onViews()->findInPage.searchTextCount();
  }

  // Makes the active tab show a session view (one that is not connected).
  void streamActiveTab(tandor::BrowserViewController& screen) {
    // The content view is swapped under the tab, so the tools meet content that is no web page.
    screen.activeBrowserObject()->setBrowser(std::make_shared<RecordingContentView>());
  }
};

TEST_F(PageToolsTest, FindCountsTheMatchesAndStepsThroughThem) {
  auto& screen = openOn("/five");
  EXPECT_EQ(find(screen, "apple"), 5);
  // The index starts at the number of matches, one past the last, and forward counts down from
  // there.
  EXPECT_EQ(controllers().onViews()->findInPage.searchTextIndex(), 5);
  EXPECT_EQ(controllers().onViews()->findInPage.searchcount()->text(), "5 words found.");
  EXPECT_EQ(evaluate(*screen.activeBrowserObject(), "String(document.querySelectorAll('span.MyAppHighlight').length)"),
            "5");
  // Five steps take the index from 5 to 0, where forward is disabled.
  for (int i = 0; i < 5; ++i) screen.searchTextForward();
  EXPECT_EQ(controllers().onViews()->findInPage.searchTextIndex(), 0);
  EXPECT_FALSE(controllers().onViews()->findInPage.searchForwardButton()->isEnabled());
  EXPECT_TRUE(controllers().onViews()->findInPage.searchBackButton()->isEnabled());
  // Six steps back from 0 stop at 4, the last of five matches; the starting value 5 is not reached
  // again.
  for (int i = 0; i < 6; ++i) screen.searchTextBackward();
  EXPECT_EQ(controllers().onViews()->findInPage.searchTextIndex(), 4);
  EXPECT_FALSE(controllers().onViews()->findInPage.searchBackButton()->isEnabled());

  // A new search replaces the highlights.
  EXPECT_EQ(find(screen, "three"), 1);
  EXPECT_EQ(evaluate(*screen.activeBrowserObject(), "String(document.querySelectorAll('span.MyAppHighlight').length)"),
            "1");
}

TEST_F(PageToolsTest, QuotesInTheTextAreSearchedForAndNeverRun) {
  auto& screen = openOn("/quotes");
  auto tab = screen.activeBrowserObject();
  // Pasted unescaped into a quoted script argument, this text would close the string and call
  // alert.
  EXPECT_EQ(find(screen, "');alert(1);//"), 1);
  EXPECT_EQ(find(screen, "'hi'"), 1);
  EXPECT_EQ(find(screen, "\"bye\""), 1);
  EXPECT_EQ(evaluate(*tab, "String(!!window.alerted)"), "false");
  // Three searches have wrapped matches in highlight spans by now; the text read across the
  // elements must still be what the server sent.
  EXPECT_EQ(evaluate(*tab, "document.getElementById('text').textContent"),
            "He said 'hi' and \"bye\" then ');alert(1);// ended");
}

TEST_F(PageToolsTest, AnEmptySearchFindsNothing) {
  auto& screen = openOn("/five");
  EXPECT_EQ(find(screen, ""), 0);
  EXPECT_EQ(controllers().onViews()->findInPage.searchcount()->text(), "0 words found.");
  // An empty search does not even bring the search script into the page, so its highlightAll
  // function is absent.
  EXPECT_EQ(evaluate(*screen.activeBrowserObject(), "typeof highlightAll"), "undefined");
}

TEST_F(PageToolsTest, TheSearchBarOpensAtTheBottomAndCloses) {
  auto& screen = openOn("/five");
  screen.searchText();
  EXPECT_TRUE(screen.searchTextView());
  // The bar is kept in a variable so that it can still be asked for its superview once the search
  // box is closed.
  auto bar = screen.chrome().searchaccessory;
  EXPECT_EQ(bar->superview(), screen.view().get());
  EXPECT_EQ(bar->frame().maxY(), screen.geometry().orientedScreenHeight);
  screen.closeSearchBox();
  EXPECT_FALSE(screen.searchTextView());
  EXPECT_EQ(bar->superview(), nullptr);
}

TEST_F(PageToolsTest, AFontStepChangesTheComputedSize) {
  auto& screen = openOn("/five");
  auto tab = screen.activeBrowserObject();
  const std::string size = "getComputedStyle(document.getElementById('text')).fontSize";
  EXPECT_EQ(evaluate(*tab, size), "16px");
  screen.fontSizeChanged(3);
  // The step is added in pixels: 16 + 3 = 19, and -3 leads back to 16.
  EXPECT_EQ(evaluate(*tab, size), "19px");
  screen.fontSizeChanged(-3);
  EXPECT_EQ(evaluate(*tab, size), "16px");
}

TEST_F(PageToolsTest, ASessionTabAnswersWithAlerts) {
  auto& screen = open();
  streamActiveTab(screen);
  struct Case {
    std::function<void()> tool;
    std::string title;
    int tag;
  };
  // Each tool answers with an alert under its own title. The first three share the tag 10000; the
  // print message has tag 0.
  for (const auto& c : std::vector<Case>{
           {[&] { screen.searchText(); }, "Search Text", 10000},
           {[&] { screen.fontSizeChanged(3); }, "Font Size Changed", 10000},
           {[&] { screen.selectLocation(); }, "Select Location", 10000},
           {[&] { screen.printWebPage(); }, "Print Message", 0},
       }) {
    platform::AlertView::clearShownAlerts();
    // Cleared along with the alerts, so that the check for no jobs covers this tool alone.
    platform::PrintService::shared().clear();
    c.tool();
    auto alert = platform::AlertView::lastShownAlert();
    ASSERT_TRUE(alert) << c.title;
    EXPECT_EQ(alert->title(), c.title);
    EXPECT_EQ(alert->tag(), c.tag) << c.title;
    EXPECT_TRUE(platform::PrintService::shared().jobs().empty());
  }
  EXPECT_FALSE(screen.searchTextView());
  EXPECT_EQ(screen.highlightAllOccurencesOfStringWebViewer("x", screen.activeBrowserObject()->content()), 0);
}

TEST_F(PageToolsTest, PrintingAskedForTheActivePage) {
  // The idiom is set before the screen opens, so the screen is built as on a Pad, where the print
  // panel hangs from a popover rectangle.
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  auto& screen = openOn("/five");
  platform::PrintService::shared().clear();
  platform::NotificationCenter::defaultCenter().post("printWebPage");
  auto jobs = platform::PrintService::shared().jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].info.jobName, toolSite().url("/five"));
  // The job holds the tab's own content view, not a copy of it.
  EXPECT_EQ(jobs[0].renderedView, screen.activeBrowserObject()->browser());
  EXPECT_EQ(jobs[0].popoverRect.minX(), screen.geometry().webPageSettingPopoverOriginX);
  EXPECT_EQ(jobs[0].popoverRect.minY(), 18);
  EXPECT_EQ(jobs[0].popoverRect.width(), 25);
}

TEST_F(PageToolsTest, TheLocationPageLoadsFromTheProductsService) {
  // The service host outlives the test, so it is put back at the end.
  auto saved = tandor::serviceHost();
  tandor::setServiceHost(site().hostAndPort());
  auto& screen = open();
  auto tab = screen.activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  platform::NotificationCenter::defaultCenter().post("selectLocation");
  // The tab takes the new address as soon as the notification is posted; only the request itself
  // has to be waited for.
  EXPECT_EQ(tab->weburl(), site().url("/Location"));
  EXPECT_TRUE(runUntil([] { return requestsFor("/Location") > 0; }));
  tandor::setServiceHost(saved);
}

TEST_F(PageToolsTest, WhatsNewAndHouseAdPagesOpenInANewTab) {
  auto& screen = open();
  auto ad = std::make_shared<tandor::AdViewController>();
  // The screen is given a plain pointer while the test owns the controller, so the pointer is
  // cleared at the end, before `ad` goes away.
  screen.setAdViewController(ad.get());
  platform::NotificationCenter::defaultCenter().post("aboutus");
  ASSERT_EQ(screen.webViews().size(), 2u);
  EXPECT_EQ(screen.activeBrowserObject()->weburl(), tandor::BrowserAddresses::fromResources().whatsNewURL);

  ad->setHouseAdtargetURL(page("advert"));
  platform::NotificationCenter::defaultCenter().post("houseAdClicked", ad.get());
  ASSERT_EQ(screen.webViews().size(), 3u);
  EXPECT_TRUE(waitForTitle(*screen.activeBrowserObject(), "advert"));

  // A store link goes to the system; the new tab stays on the home page.
  auto& opened = platform::Application::shared().openedURLs();
  auto before = opened.size();
  ad->setHouseAdtargetURL("http://apps.store.example/app/42");
  platform::NotificationCenter::defaultCenter().post("houseAdClicked", ad.get());
  ASSERT_EQ(opened.size(), before + 1);
  EXPECT_EQ(opened.back(), "http://apps.store.example/app/42");
  // The tab is added for a store link too, which makes four: the first one, what's new, the advert
  // and this one.
  EXPECT_EQ(screen.webViews().size(), 4u);
  EXPECT_EQ(screen.activeBrowserObject()->weburl(), home());
  screen.setAdViewController(nullptr);
}

}  // namespace
}  // namespace browsertests
