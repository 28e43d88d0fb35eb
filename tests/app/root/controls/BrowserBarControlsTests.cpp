// The browser screen's bars as a person uses them: each button tapped where it is drawn, through
// the window, and each screen it opens closed again with that screen's own control.
#include <algorithm>

#include "platform/ui/AlertView.h"
#include "platform/ui/SegmentedControl.h"
#include "tests/app/root/ApplicationShellFixture.h"
#include "tests/support/TapAt.h"

namespace shelltests {
namespace {

using testsupport::reachable;
using testsupport::tapBarItem;
using testsupport::tapOn;

class BrowserBarControlsTest : public ApplicationShellTest {
 protected:
  // The application on its home page, the phone in portrait.
  void launchOnHome() {
    launch();
    auto tab = browser->activeBrowserObject();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(waitForTitle(*tab, "Home"));
    // A person first answers what the start shows (the first-run reminder): nothing under it takes a tap.
    for (const auto& alert : platform::AlertView::visibleAlerts()) alert->answer(alert->cancelButtonIndex());
  }

  // Then a second page in the same tab, with Back enabled; null when it did not get there.
  std::shared_ptr<tandor::BrowserObject> openSecondPage() {
    launchOnHome();
    if (HasFatalFailure()) return nullptr;
    auto tab = browser->activeBrowserObject();
    tab->content()->loadRequest(page("second"));
    if (!waitForTitle(*tab, "second")) return nullptr;
    if (!runUntil([&] { return chrome().activeWebViewBackButton->isEnabled(); })) return nullptr;
    return tab;
  }

  const tandor::BrowserChrome& chrome() const { return browser->chrome(); }
  platform::ViewController* presented() const { return rootScreen->presentedViewController(); }
  static platform::BarButtonItem& rightItem(platform::NavigationBar& bar) {
    return *bar.topItem()->rightBarButtonItem();
  }
};

// A button that opens a screen or a state, and the control that takes it back.
struct OpenAndClose {
  const char* name;
  std::shared_ptr<platform::View> button;
  std::function<bool()> opened;
  std::function<::testing::AssertionResult()> close;
  std::function<bool()> closed;
};

TEST_F(BrowserBarControlsTest, EachButtonOpensItsScreenWhichItsOwnControlCloses) {
  launchOnHome();
  const auto& c = chrome();
  auto settings = tandor::tandorViewController::settingsNavigationController();
  auto pages = browser->simpleTableViewController();
  const std::vector<OpenAndClose> cases = {
      {"settings", c.settingsButton, [&] { return presented() == settings.get(); },
       [&] { return tapBarItem(*settings->navigationBar(), rightItem(*settings->navigationBar())); },
       [&] { return presented() == nullptr; }},
      {"web pages", c.webPagesButton, [&] { return presented() == pages.get(); },
       [&] { return tapBarItem(*pages->closeBar(), rightItem(*pages->closeBar())); },
       [&] { return presented() == nullptr; }},
      {"bookmarks", c.bookmarkButton,
       [&] { return browser->bookmarkList() && browser->bookmarkList()->view()->window(); },
       [&] {
         auto& bar = *browser->bookmarkList()->listNav()->navigationBar();
         return tapBarItem(bar, rightItem(bar));
       },
       [&] { return browser->bookmarkList()->view()->window() == nullptr; }},
      {"downloads", c.downloadButton,
       [&] {
         return files->view()->superview() == rootScreen->view().get() &&
                files->lastTabView() == tandor::FileManager::kTabDownloads;
       },
       [&] { return tapBarItem(*files->tabBar(), *files->tabBar()->items().at(tandor::FileManager::kTabBrowser)); },
       [&] { return files->view()->superview() == nullptr; }},
      {"full screen", c.fullScreenButton, [&] { return browser->isFullScreenMode() && c.navigationBar->isHidden(); },
       [&] { return tapOn(*c.downsizeButton); },
       [&] { return !browser->isFullScreenMode() && !c.navigationBar->isHidden(); }},
      {"address toggle", c.urlToggleButton, [&] { return c.urlTextField->isHidden(); },
       [&] { return tapOn(*c.urlToggleButton); }, [&] { return !c.urlTextField->isHidden(); }},
  };
  for (const auto& step : cases) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(tapOn(*step.button));
    EXPECT_TRUE(step.opened());
    ASSERT_TRUE(step.close());
    EXPECT_TRUE(step.closed());
  }
}

TEST_F(BrowserBarControlsTest, PlusBackForwardAndReloadActOnTheTabs) {
  auto tab = openSecondPage();
  ASSERT_TRUE(tab);
  const auto& c = chrome();

  // Each step is done once its page came from the site and the tab's load is over: the tab names
  // the step's page at once, before the page has loaded.
  auto stepped = [&](const std::string& path, int requestsBefore) {
    return runUntil([&] {
      return browsertests::requestsFor(path) > requestsBefore && !tab->content()->isLoading() &&
             static_cast<bool>(reachable(*c.refreshButton));
    });
  };
  int homes = browsertests::requestsFor("/home");
  ASSERT_TRUE(tapOn(*c.activeWebViewBackButton));
  EXPECT_TRUE(waitForTitle(*tab, "Home"));
  ASSERT_TRUE(stepped("/home", homes));
  ASSERT_TRUE(runUntil([&] { return c.activeWebViewForwardButton->isEnabled(); }));
  int seconds = browsertests::requestsFor("/p/second");
  ASSERT_TRUE(tapOn(*c.activeWebViewForwardButton));
  EXPECT_TRUE(waitForTitle(*tab, "second"));
  ASSERT_TRUE(stepped("/p/second", seconds));

  int before = browsertests::requestsFor("/p/second");
  ASSERT_TRUE(tapOn(*c.refreshButton));
  EXPECT_TRUE(runUntil([&] { return browsertests::requestsFor("/p/second") > before; }));

  auto tabs = browser->webViews().size();
  ASSERT_TRUE(tapOn(*c.plusButton));
  EXPECT_EQ(browser->webViews().size(), tabs + 1);
  EXPECT_NE(browser->activeBrowserObject(), tab);
}

TEST_F(BrowserBarControlsTest, HoldingBackListsTheHistoryAndDoesNotAlsoStepBack) {
  auto tab = openSecondPage();
  ASSERT_TRUE(tab);
  const auto& c = chrome();

  ASSERT_TRUE(testsupport::pressOn(*c.activeWebViewBackButton));
  ASSERT_TRUE(runUntil([&] { return controllers().onViews()->addressBar.historyShown(); }));
  testsupport::release(*appWindow);
  ASSERT_TRUE(browser->bookmarkList());
  EXPECT_TRUE(browser->bookmarkList()->view()->window());
  EXPECT_EQ(tab->currentHistoryIndex(), static_cast<int>(tab->browserUrlHistory().size()) - 1);
}

TEST_F(BrowserBarControlsTest, ASessionTabShowsEveryOneOfItsControlsUncovered) {
  launchOnHome();
  const auto& c = chrome();
  browser->activeBrowserObject()->setBrowser(std::make_shared<RecordingSessionView>());
  browser->updateUI();
  for (const auto& control : {c.keyboardButton, c.webModeButton, c.mouseModeToggleButton, c.downloadButton,
                              c.fullScreenButton, c.plusButton, c.webPagesButton, c.urlToggleButton}) {
    EXPECT_TRUE(reachable(*control));
  }
  // Each segment of the mode control is reachable beside its toggle, and a tap picks it.
  auto segments = c.mouseModeButton->bounds();
  for (int segment : {2, 1, 0}) {
    platform::Point at{segments.minX() + segments.width() * (segment + 0.5) / 3, segments.midY()};
    EXPECT_TRUE(tapOn(*c.mouseModeButton, at)) << segment;
    EXPECT_EQ(c.mouseModeButton->selectedSegmentIndex(), segment);
  }
}

// Every control shown on the browser screen, with a page and with a remote session in the
// tab, can be reached by a touch where it is drawn.
TEST_F(BrowserBarControlsTest, NoControlOfTheBrowserScreenIsCoveredOrOffTheScreen) {
  launchOnHome();
  // Checks every shown control; answers those it checked.
  auto sweep = [&](const char* state) {
    SCOPED_TRACE(state);
    std::vector<platform::Control*> checked;
    for (auto* control : testsupport::shownControls(*browser->view())) {
      // The field that takes the keyboard's typing for a session lies off the screen on purpose.
      if (control == chrome().sessionControls.keyboardHiddenTextView.get()) continue;
      EXPECT_TRUE(reachable(*control));
      checked.push_back(control);
    }
    return checked;
  };
  // A sweep that met none of the controls drawn in that state would have checked nothing.
  auto swept = [](const std::vector<platform::Control*>& checked, const auto& control) {
    return std::find(checked.begin(), checked.end(), control.get()) != checked.end();
  };
  auto onAPage = sweep("a page");
  EXPECT_TRUE(swept(onAPage, chrome().plusButton));
  EXPECT_TRUE(swept(onAPage, chrome().urlToggleButton));
  browser->activeBrowserObject()->setBrowser(std::make_shared<RecordingSessionView>());
  browser->updateUI();
  auto inASession = sweep("a session");
  EXPECT_TRUE(swept(inASession, chrome().keyboardButton));
  EXPECT_TRUE(swept(inASession, chrome().mouseModeButton));
}

// The settings screen, scrolled from top to bottom: every control of a row in sight can be
// touched where it is drawn.
TEST_F(BrowserBarControlsTest, EveryControlOfTheSettingsScreenCanBeTouched) {
  launchOnHome();
  ASSERT_TRUE(tapOn(*chrome().settingsButton));
  auto settings = browser->browserSettingsController();
  auto& table = *settings->tblView();
  int checked = 0;
  for (double top = 0;; top += table.bounds().height() / 2) {
    table.setContentOffset({0, top});
    appWindow->layoutIfNeeded();
    for (auto* control : testsupport::shownControls(table)) {
      platform::Point centre =
          control->convertPointToView({control->bounds().midX(), control->bounds().midY()}, &table);
      if (!table.bounds().contains(centre)) continue;  // a row cut by the table's edge
      EXPECT_TRUE(reachable(*control)) << "at scroll " << top;
      ++checked;
    }
    if (top + table.bounds().height() >= table.contentSize().height) break;
  }
  EXPECT_GT(checked, 0);

  // The first row's view modes: a tap on "Full" stores it.
  table.setContentOffset({0, 0});
  appWindow->layoutIfNeeded();
  platform::SegmentedControl* modes = nullptr;
  for (auto* control : testsupport::shownControls(table)) {
    auto* segments = dynamic_cast<platform::SegmentedControl*>(control);
    if (segments && segments->titleForSegmentAtIndex(1) == "Full") modes = segments;
  }
  ASSERT_TRUE(modes);
  auto b = modes->bounds();
  ASSERT_TRUE(tapOn(*modes, platform::Point{b.minX() + b.width() * 1.5 / 3, b.midY()}));
  EXPECT_EQ(defaults().integerForKey("QuilmActiveMode"), 1);
}

}  // namespace
}  // namespace shelltests
