// The page menu through synthetic touches on an event-intercepting window, on the manual clock:
// the hold, its slack and its cancelling, the probe of the page, the menu's buttons and
// choices, the picture saved to the photo album, and the focus change in the Split mode.
#include <algorithm>
#include <optional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/Files.h"
#include "platform/services/PhotoAlbum.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/EventInterceptWindow.h"
#include "platform/ui/Label.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace browsertests {
namespace {

// Returns the picture's bytes as a string, the form a response body takes, or an empty string if
// the resource cannot be read.
std::string circlePng() {
  auto bytes = platform::readFile(platform::AppFolders::resourcePath("circle", "png"));
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

// Pages with something at the top-left corner of the page (0, 0 to 200, 100): a linked
// picture, a frame, a picture of each kind, or nothing.
testsupport::TestHttpServer& menuSite() {
  // Static, so the server starts on the first call and then serves every test in this file. The
  // handler keeps no state and answers by path alone, so the order of the tests does not matter to
  // it.
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    auto html = [](const std::string& title, const std::string& body) {
      return testsupport::TestHttpResponse{
          200,
          {{"Content-Type", "text/html"}},
          "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body + "</body></html>"};
    };
    // Absolute positioning pins the box to the page's origin whatever else the page holds, so a
    // touch at (50, 50) falls inside its 200 by 100 points.
    auto corner = [](const std::string& inner) {
      return "<div style='position:absolute;left:0;top:0;width:200px;height:100px'>" + inner + "</div>";
    };
    const std::string& path = request.target;
    if (path == "/linked") {
      return html("linked", corner("<a href='/p/next' style='display:block;width:200px;height:100px'>"
                                   "<img src='/circle.png' style='width:200px;height:100px'></a>"));
    }
    if (path == "/link") return html("link", corner("<a href='/target' style='display:block;height:100px'>go</a>"));
    if (path == "/target") return html("target", "arrived");
    if (path == "/framed")
      return html("framed", corner("<iframe src='/inner' style='border:0;width:200px;height:100px'></iframe>"));
    if (path == "/inner") return html("inner", "inside");
    if (path == "/empty") return html("empty", "");
    if (path == "/wide") {
      // A page laid out three times wider than the view reports that width, as a page zoomed
      // out to fit does; its link sits at three times the touch point.
      return html("wide",
                  "<script>Object.defineProperty(window,'innerWidth',{get:function(){return "
                  "3*document.documentElement.clientWidth;}});</script>"
                  "<a href='/target' style='position:absolute;left:150px;top:150px;width:10px;height:10px;"
                  "display:block'></a>");
    }
    if (path.starts_with("/picture/")) {
      // The prefix "/picture/" has 9 characters, so substr(9) is the kind: "/picture/broken" gives
      // "broken". Any kind other than the two named, such as "file", gets the address of a local
      // file.
      std::string source = path.substr(9) == "loopback" ? "/circle.png"
                           : path.substr(9) == "broken" ? "/broken.png"
                                                        : "file:///etc/hostname";
      return html("picture", corner("<img src='" + source + "' style='width:200px;height:100px'>"));
    }
    if (path == "/circle.png") return testsupport::TestHttpResponse{200, {{"Content-Type", "image/png"}}, circlePng()};
    if (path == "/broken.png") {
      // Has the picture content type and the PNG signature but no picture data after it, so the
      // fault shows only when the bytes are decoded.
      return testsupport::TestHttpResponse{200, {{"Content-Type", "image/png"}}, "\x89PNG\r\n\x1a\n not a picture"};
    }
    return testsupport::TestHttpResponse{404, {{"Content-Type", "text/html"}}, "missing"};
  });
  return server;
}

class ContextMenuTest : public BrowserScreenTest {
 protected:
  // The shown sheets and the album folder are not part of the screen and would carry over from one
  // test to the next, upsetting the counts made here. The error code overload keeps a failed
  // removal from throwing.
  void SetUp() override {
    BrowserScreenTest::SetUp();
    platform::ActionSheet::clearShownSheets();
    std::error_code ec;
    std::filesystem::remove_all(platform::PhotoAlbum::folder(), ec);
  }

  // The browser screen in an event-intercepting window, its tab showing `path`.
  tandor::BrowserViewController& openOn(const std::string& path) {
    // The order matters: the window is key before the browser's view is added to it, so the screen
    // can register as the window's delegate at once, which the check below expects.
    browser = makeScreen();
    auto intercepting = std::make_shared<platform::EventInterceptWindow>();
    window = intercepting;
    root = std::make_shared<platform::ViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(browser->view());
    EXPECT_EQ(intercepting->eventInterceptDelegate(), browser.get());
    auto tab = browser->activeBrowserObject();
    EXPECT_TRUE(waitForTitle(*tab, "Home"));
    tab->content()->loadRequest(menuSite().url(path));
    // Both conditions are needed. The home page may already report "complete" before the new load
    // has begun, and the path alone can change while the new page is still loading.
    bool loaded = runUntil([&] {
      return evaluate(*tab, "document.readyState") == "complete" && evaluate(*tab, "location.pathname") == path;
    });
    EXPECT_TRUE(loaded) << evaluate(*tab, "location.href") << " " << evaluate(*tab, "document.readyState");
    return *browser;
  }

  // A window point `offset` into the active tab's page.
  platform::Point onPage(platform::Point offset) {
    // Adds the page's origin to the offset, so that tests need not know the height of the bars:
    // with a page starting at y 100, an offset of 50 gives 150.
    auto frame = browser->activeBrowserObject()->browser()->frame();
    return {frame.minX() + offset.x, frame.minY() + offset.y};
  }

  // Holds one finger at `where` for the hold time, then lifts it; the menu shown, if any.
  std::shared_ptr<platform::ActionSheet> hold(platform::Point where, platform::Point moveBy = {}) {
    platform::ManualClock clock;
    // Counted before the touch so that only a new sheet is returned. A test that holds several
    // times would otherwise get the sheet of an earlier hold.
    auto before = platform::ActionSheet::shownSheets().size();
    window->touchBegan(1, where);
    if (moveBy.x != 0 || moveBy.y != 0) window->touchMoved(1, {where.x + moveBy.x, where.y + moveBy.y});
    // Longer than the hold time, and the finger is lifted only afterwards, so the menu has to come
    // from the timer and not from the release.
    clock.advanceSeconds(1.2);
    window->touchEnded(1);
    return platform::ActionSheet::shownSheets().size() > before ? platform::ActionSheet::lastShownSheet() : nullptr;
  }

  // Keeps the sheet's order, so a title's position here is also the index to pass to answer().
  static std::vector<std::string> buttons(const platform::ActionSheet& sheet) {
    std::vector<std::string> titles;
    for (int i = 0; i < sheet.numberOfButtons(); ++i) titles.push_back(sheet.buttonTitleAtIndex(i));
    return titles;
  }
};

TEST_F(ContextMenuTest, AWindowMadeKeyAfterTheSetUpStillReachesTheScreen) {
  // The application shows its root screen first and makes the window key afterwards.
  browser = makeScreen();
  auto intercepting = std::make_shared<platform::EventInterceptWindow>();
  window = intercepting;
  root = std::make_shared<platform::ViewController>();
  // With no key window, the screen cannot find its window while its view is added. The delegate is
  // set some time after the window becomes key, hence the wait.
  platform::Application::shared().setKeyWindow(nullptr);
  root->view()->addSubview(browser->view());
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  EXPECT_TRUE(runUntil([&] { return intercepting->eventInterceptDelegate() == browser.get(); }));
}

TEST_F(ContextMenuTest, ALinkedPictureOffersEveryButton) {
  openOn("/linked");
  auto sheet = hold(onPage({50, 50}));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->tag(), 10);
  EXPECT_EQ(buttons(*sheet),
            (std::vector<std::string>{"Save Page as Bookmark", "Open Link in new page", "Save to Photo Album",
                                      "Save Link", "Save Picture", "Save Page", "Cancel"}));
  // The page gives both addresses as relative paths, but the menu holds them in full, ready to
  // load or download.
  EXPECT_EQ(controllers().onViews()->pageMenu.contextualLink(), menuSite().url("/p/next"));
  EXPECT_EQ(controllers().onViews()->pageMenu.contextualImg(), menuSite().url("/circle.png"));
}

TEST_F(ContextMenuTest, TheSaveButtonsHandTheirAddressToTheDownloads) {
  struct Case {
    const char* button;
    std::string address;
  };
  for (const auto& c : std::vector<Case>{{"Save Link", menuSite().url("/p/next")},
                                         {"Save Picture", menuSite().url("/circle.png")},
                                         {"Save Page", menuSite().url("/linked")}}) {
    SCOPED_TRACE(c.button);
    // Tears down and sets up by hand, so each button starts from a new screen and no sheets. The
    // observer's token lives inside the loop body for the same reason.
    TearDown();
    SetUp();
    openOn("/linked");
    std::vector<std::string> requested;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "startDownload", [&](const platform::Notification& n) {
          requested.push_back(n.userInfo.at("object").stringValue().value_or(""));
        });
    auto sheet = hold(onPage({50, 50}));
    ASSERT_TRUE(sheet);
    auto titles = buttons(*sheet);
    // The button is found by its title, since its index depends on what lies under the finger.
    auto at = std::find(titles.begin(), titles.end(), c.button);
    ASSERT_NE(at, titles.end());
    sheet->answer(static_cast<int>(at - titles.begin()));
    EXPECT_EQ(requested, std::vector<std::string>{c.address});
  }
}

// The slack applies to each axis alone: a move of (8, -8) covers about 11.3 points in a straight
// line and is still accepted, while 9 points along one axis are not.
TEST_F(ContextMenuTest, TheFingerMayMoveEightPointsButNotNine) {
  openOn("/link");
  EXPECT_TRUE(hold(onPage({50, 50}), {8, -8}));
  EXPECT_FALSE(hold(onPage({50, 50}), {9, 0}));
  EXPECT_FALSE(hold(onPage({50, 50}), {0, -9}));
}

// The timer must stop when the second finger lands, not when a finger lifts. Two more seconds,
// well over the hold time, then bring no sheet.
TEST_F(ContextMenuTest, ASecondFingerCancelsTheHold) {
  openOn("/link");
  platform::ManualClock clock;
  window->touchBegan(1, onPage({50, 50}));
  EXPECT_TRUE(controllers().onViews()->pageMenu.contextualMenuTimer().isActive());
  window->touchBegan(2, onPage({60, 60}));
  EXPECT_FALSE(controllers().onViews()->pageMenu.contextualMenuTimer().isActive());
  clock.advanceSeconds(2);
  EXPECT_TRUE(platform::ActionSheet::shownSheets().empty());
  window->touchEnded(2);
  window->touchEnded(1);
}

// The page reports three times the view's width, so a touch at (50, 50) is probed at (150, 150),
// just inside the 10 point link placed there. Unscaled, the probe would find nothing and the link
// buttons would be absent.
TEST_F(ContextMenuTest, AWidePageIsProbedAtThreeTimesTheTouchPoint) {
  openOn("/wide");
  auto sheet = hold(onPage({50, 50}));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(buttons(*sheet), (std::vector<std::string>{"Save Page as Bookmark", "Open Link in new page", "Save Link",
                                                       "Save Page", "Cancel"}));
  EXPECT_EQ(controllers().onViews()->pageMenu.contextualLink(), menuSite().url("/target"));
}

TEST_F(ContextMenuTest, NothingUnderTheFingerGivesOnlyThePagesButtons) {
  openOn("/empty");
  auto sheet = hold(onPage({50, 50}));
  ASSERT_TRUE(sheet);
  EXPECT_EQ(buttons(*sheet), (std::vector<std::string>{"Save Page as Bookmark", "Save Page", "Cancel"}));
}

TEST_F(ContextMenuTest, APressOnTheBarsOpensNothing) {
  openOn("/link");
  // A plain window point, not passed through onPage(), so it lies near the top of the screen and
  // outside the page.
  EXPECT_FALSE(hold({50, 10}));
}

// The frame's address replaces the page in the same tab, and no sheet is shown.
TEST_F(ContextMenuTest, AFrameLoadsItsAddressInsteadOfAMenu) {
  auto& screen = openOn("/framed");
  EXPECT_FALSE(hold(onPage({50, 50})));
  EXPECT_TRUE(waitForTitle(*screen.activeBrowserObject(), "inner"));
}

TEST_F(ContextMenuTest, OpenLinkInNewPageOpensItInANewActiveTab) {
  auto& screen = openOn("/link");
  auto first = screen.activeBrowserObject();
  auto sheet = hold(onPage({50, 50}));
  ASSERT_TRUE(sheet);
  // On a link without a picture, index 1 is "Open Link in new page", right after the bookmark
  // button.
  sheet->answer(1);
  ASSERT_EQ(screen.webViews().size(), 2u);
  auto opened = screen.activeBrowserObject();
  EXPECT_NE(opened, first);
  EXPECT_TRUE(runUntil([&] { return evaluate(*opened, "document.title") == "target"; }));
}

// The broken picture can be fetched but not decoded, and the file address is not on the server at
// all; neither may leave a photo behind.
TEST_F(ContextMenuTest, OnlyALoopbackPictureReachesTheAlbum) {
  struct Case {
    std::string page;
    std::size_t saved;
  };
  for (const auto& c : std::vector<Case>{{"loopback", 1}, {"broken", 0}, {"file", 0}}) {
    SCOPED_TRACE(c.page);
    // A fresh start for each page: no tabs file, an empty album.
    TearDown();
    SetUp();
    openOn("/picture/" + c.page);
    auto sheet = hold(onPage({50, 50}));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->buttonTitleAtIndex(1), "Save to Photo Album");
    sheet->answer(1);
    // The pending flag has to clear in the failing cases too, or this wait would run out. The
    // album is counted only afterwards.
    EXPECT_TRUE(runUntil([&] { return !controllers().onViews()->pageMenu.pictureFetchPending(); }));
    EXPECT_EQ(platform::PhotoAlbum::savedPhotos().size(), c.saved);
  }
}

TEST_F(ContextMenuTest, TouchingTheOtherTabInSplitModeGivesItTheFocus) {
  auto& screen = openOn("/empty");
  // Mode 2 shows two tabs side by side, so the second one has a page on screen that can be
  // touched.
  screen.updateActiveMode(2);
  screen.redrawViews(2);
  ASSERT_EQ(screen.webViews().size(), 2u);
  auto first = screen.activeBrowserObject();
  auto other = screen.webViews()[0] == first ? screen.webViews()[1] : screen.webViews()[0];
  ASSERT_TRUE(other->browser());
  // Counts both kinds of notification together, as the test asks only whether the model reported
  // anything.
  struct CountingObserver : tandor::TabsModelObserver {
    void tabsModelActiveTabChanged(const std::shared_ptr<tandor::BrowserObject>&, std::optional<std::size_t>) override {
      ++updates;
    }
    void tabsModelTabsChanged() override { ++updates; }
    int updates = 0;
  } counter;
  // The model is handed the address of a local variable, so the observer must be removed before
  // the test ends.
  model().tabs().addObserver(&counter);
  platform::ManualClock clock;
  auto frame = other->browser()->frame();
  // A short tap inside the other tab's page. The clock does not advance between touch and release,
  // so no hold is involved.
  window->touchBegan(1, {frame.midX(), frame.minY() + 20});
  window->touchEnded(1);
  EXPECT_EQ(screen.activeBrowserObject(), other);
  EXPECT_TRUE(other->isActiveView());
  EXPECT_GE(counter.updates, 1);
  // Looks for the marker by its text among the screen's direct subviews and gives null if there is
  // none. It appears with the touch and is gone 0.4 seconds later.
  auto marker = [&]() -> platform::Label* {
    for (const auto& v : screen.view()->subviews()) {
      if (auto* label = dynamic_cast<platform::Label*>(v.get()); label && label->text() == "Active View") return label;
    }
    return nullptr;
  };
  EXPECT_TRUE(marker());
  clock.advanceSeconds(0.4);
  EXPECT_FALSE(marker());

  // The active tab: nothing changes.
  counter.updates = 0;
  auto activeFrame = other->browser()->frame();
  window->touchBegan(1, {activeFrame.midX(), activeFrame.minY() + 20});
  window->touchEnded(1);
  EXPECT_EQ(screen.activeBrowserObject(), other);
  // Touching the tab that already has the focus must not notify the observers at all.
  EXPECT_EQ(counter.updates, 0);
  model().tabs().removeObserver(&counter);
}

}  // namespace
}  // namespace browsertests
