// The page menu alone, over a recording view and tab views that answer the page script from a
// fixed answer: where a held point reaches the page, the focus change through the view, the
// menu's choices, and the window's intercept delegate let go when the menu goes. Those views
// count as session views (only the real web view is a local page), so the holds land beside
// them.
#include "browser/pagemenu/PageMenuController.h"

#include <gtest/gtest.h>

#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "tests/browser/RecordingPage.h"

namespace {

using tandor::BrowserObject;
using tandor::PageArea;

// A tab's page: every question about the elements under a point gets `elements`; loads are kept.
class ScriptedPage : public browsertests::RecordingPage {
 public:
  using RecordingPage::RecordingPage;
  std::string elements;

  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override {
    return script.starts_with("MyAppGetHTMLElementsAtPoint") ? elements : std::string();
  }
};

// The screen as the menu sees it; its operations are recorded by name.
struct RecordingView : tandor::PageMenuView {
  explicit RecordingView(tandor::TabsModel& model) : tabs(model) {}
  platform::View* screenView() override { return screen.get(); }
  bool popoverShowing() const override { return popover; }
  std::optional<PageArea> pageArea() const override { return area; }
  void dismissBookmarkList() override { ran.push_back("bookmarksClosed"); }
  void addNewWebPageButtonPressed() override { ran.push_back("addBookmark"); }
  void addNewWebPage() override {
    ran.push_back("newTab");
    auto tab = BrowserObject::initWithUrlAndTitle(home, "new");
    tab->setBrowser(std::make_shared<ScriptedPage>(platform::Rect{0, 0, 320, 400}));
    tabs.append(tab);
    tabs.activate(tab);
  }

  tandor::TabsModel& tabs;
  std::shared_ptr<platform::View> screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  bool popover = false;
  std::optional<PageArea> area;
  std::string home = "http://home.test/";
  std::vector<std::string> ran;
};

struct InterceptingScreen : platform::EventInterceptDelegate {
  explicit InterceptingScreen(tandor::PageMenuController& menu) : menu(menu) {}
  bool interceptEvent(const platform::Event& event) override {
    menu.interceptEvent(event);
    return false;
  }
  tandor::PageMenuController& menu;
};

class PageMenuTest : public ::testing::Test {
 protected:
  PageMenuTest() {
    platform::ActionSheet::clearShownSheets();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(view.screen);
    for (const char* name : {"left", "right"}) {
      auto tab = BrowserObject::initWithUrlAndTitle(std::string("http://") + name + ".test/page", name);
      auto page = std::make_shared<ScriptedPage>(platform::Rect{name[0] == 'l' ? 0.0 : 160.0, 40, 160, 400});
      tab->setBrowser(page);
      view.screen->addSubview(page);
      tabs.append(tab);
    }
    tabs.activate(tabs.tabs()[0]);
    model.setHomepageURL(view.home);
    menu->attach(screen);
  }
  ~PageMenuTest() override { platform::Application::shared().setKeyWindow(nullptr); }

  ScriptedPage& page(std::size_t index) { return dynamic_cast<ScriptedPage&>(*tabs.tabs()[index]->browser()); }

  // The pages off the screen and a tab without a page active: a hold lands on the screen's
  // own view and the menu finds no page to ask.
  void clearScreen() {
    for (const auto& tab : tabs.tabs()) tab->browser()->removeFromSuperview();
    auto blank = std::make_shared<BrowserObject>();
    tabs.append(blank);
    tabs.activate(blank);
  }

  // Holds one finger at `where` for the hold time and lifts it.
  void hold(platform::Point where) {
    platform::ManualClock clock;
    window->touchBegan(1, where);
    clock.advanceSeconds(1.2);
    window->touchEnded(1);
  }

  tandor::BrowserModel model;
  tandor::TabsModel& tabs = model.tabs();
  RecordingView view{tabs};
  std::unique_ptr<tandor::PageMenuController> menu = std::make_unique<tandor::PageMenuController>(model, view);
  InterceptingScreen screen{*menu};
  std::shared_ptr<platform::EventInterceptWindow> window = std::make_shared<platform::EventInterceptWindow>();
  std::shared_ptr<platform::ViewController> root = std::make_shared<platform::ViewController>();
};

TEST_F(PageMenuTest, AHeldPointReachesThePageOnlyBetweenTheBarsAndLessTheirOffset) {
  std::vector<platform::Dictionary> heard;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "TapAndHoldNotification", [&](const platform::Notification& n) { heard.push_back(n.userInfo); });
  struct Case {
    std::optional<PageArea> area;
    double y;
    std::optional<double> pageY;
  };
  const PageArea phone{44, 436, 74};
  const PageArea tablet{44, std::nullopt, 44};
  clearScreen();
  for (const auto& c : {Case{std::nullopt, 50, 50}, Case{phone, 43, std::nullopt}, Case{phone, 44, -30},
                        Case{phone, 436, 362}, Case{phone, 437, std::nullopt}, Case{tablet, 470, 426}}) {
    SCOPED_TRACE(c.y);
    heard.clear();
    view.area = c.area;
    hold({20, c.y});
    ASSERT_EQ(heard.size(), c.pageY ? 1u : 0u);
    if (!c.pageY) continue;
    EXPECT_EQ(heard[0].at("y").doubleValue(), *c.pageY);
    EXPECT_EQ(heard[0].at("x").doubleValue(), 20);
    EXPECT_EQ(heard[0].at("oy").doubleValue(), c.y);
  }
}

TEST_F(PageMenuTest, APopoverOrASecondFingerStopsTheHold) {
  clearScreen();
  platform::ManualClock clock;
  view.popover = true;
  window->touchBegan(1, {50, 100});
  EXPECT_FALSE(menu->contextualMenuTimer().isActive());
  window->touchEnded(1);
  view.popover = false;
  window->touchBegan(1, {50, 100});
  EXPECT_TRUE(menu->contextualMenuTimer().isActive());
  window->touchBegan(2, {60, 100});
  EXPECT_FALSE(menu->contextualMenuTimer().isActive());
  clock.advanceSeconds(2);
  EXPECT_TRUE(platform::ActionSheet::shownSheets().empty());
  window->touchEnded(2);
  window->touchEnded(1);
}

TEST_F(PageMenuTest, TouchingTheOtherVisibleTabGivesItTheFocus) {
  tabs.tabs()[0]->setIsActiveView(true);
  tabs.tabs()[1]->setIsActiveView(true);
  window->touchBegan(1, {10, 100});
  window->touchEnded(1);
  EXPECT_TRUE(view.ran.empty()) << "the active tab keeps the focus without a word";
  window->touchBegan(1, {200, 100});
  window->touchEnded(1);
  EXPECT_EQ(view.ran, std::vector<std::string>{"bookmarksClosed"});
  EXPECT_EQ(tabs.active(), tabs.tabs()[1]);
  // The marker over the newly focused tab.
  EXPECT_GT(view.screen->subviews().size(), 2u);
}

TEST_F(PageMenuTest, TheMenusChoicesRunTheScreensOperations) {
  page(0).elements = "|A|http://left.test/next|IMG|http://left.test/p.png";
  menu->openContextualMenuAtOriginal({50, 60}, {50, 100});
  auto sheet = platform::ActionSheet::lastShownSheet();
  ASSERT_TRUE(sheet);
  ASSERT_EQ(menu->contextualAction(), (std::vector<std::string>{"SaveBookmark", "OpenLink", "SavePicturePhotoAlbum",
                                                                "SaveLink", "SavePicture", "SaveContent", "Cancel"}));
  EXPECT_EQ(menu->contextualLink(), "http://left.test/next");
  sheet->answer(0);
  EXPECT_EQ(view.ran, std::vector<std::string>{"addBookmark"});
  view.ran.clear();
  menu->openContextualMenuAtOriginal({50, 60}, {50, 100});
  sheet = platform::ActionSheet::lastShownSheet();
  ASSERT_TRUE(sheet);
  sheet->answer(1);
  EXPECT_EQ(view.ran, std::vector<std::string>{"newTab"});
  ASSERT_EQ(tabs.size(), 3u);
  auto opened = tabs.active();
  EXPECT_EQ(dynamic_cast<ScriptedPage&>(*opened->browser()).loads, std::vector<std::string>{"http://left.test/next"});
  EXPECT_EQ(opened->weburl(), view.home);
}

TEST_F(PageMenuTest, AFrameLoadsInsteadOfAMenu) {
  page(0).elements = "|IFRAME|http://left.test/inner";
  menu->openContextualMenuAtOriginal({10, 10}, {10, 10});
  EXPECT_TRUE(platform::ActionSheet::shownSheets().empty());
  EXPECT_EQ(page(0).loads, std::vector<std::string>{"http://left.test/inner"});
}

TEST_F(PageMenuTest, TheWindowLetsGoOfTheScreenWhenTheMenuGoes) {
  EXPECT_EQ(window->eventInterceptDelegate(), &screen);
  menu.reset();
  EXPECT_EQ(window->eventInterceptDelegate(), nullptr);
}

}  // namespace
