// The browser's collaborators beside its model, without a screen or a window: made on the views
// handed to them and gone with them, and the server's page reports reaching the model's tabs
// through the session hand-over alone.
#include "browser/control/BrowserControllers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/layout/ModeSlots.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/View.h"
#include "session/RemoteTabList.h"
#include "tests/support/TempHome.h"

namespace {

using tandor::BrowserObject;

// The screen's views as every collaborator sees them: the view work is recorded by name, and a
// tab the server opens is added to the model as the screen adds it.
struct RecordingViews : tandor::BrowserViews {
  explicit RecordingViews(tandor::TabsModel& model) : tabs(model) {}

  platform::View* screenView() override { return screen.get(); }
  void dismissBookmarkList() override {}
  void redrawCurrentView() override {}
  void addNewWebPage() override { ran.push_back("newTab"); }
  void closeFindBar() override {}
  // The find bar and the page tools.
  void showFindBar() override {}
  void hideFindBar() override {}
  void dismissPresentedScreen() override {}
  void dismissBrowserSettings() override {}
  int settingsFontSize() const override { return 0; }
  platform::Rect pageSettingsButtonFrame() const override { return {}; }
  tandor::LaunchPages launchPages() const override { return {}; }
  // The page menu and the address bar.
  bool popoverShowing() const override { return false; }
  std::optional<tandor::PageArea> pageArea() const override { return std::nullopt; }
  void addNewWebPageButtonPressed() override { ran.push_back("bookmarks"); }
  void placeSuggestionList() override {}
  void showListOverScreen(std::shared_ptr<tandor::ListController>) override {}
  // The session hand-over.
  void initBrowserObjectWithWebViewAndAlwaysReload(BrowserObject&, bool) override {}
  void redrawActiveMode() override {}
  int activemode() const override { return tandor::kViewModeTabs; }
  void showGamingKeyboard() override {}
  void showTouchMouseMode() override {}
  void deactivateAds() override {}
  int popupBlocker() const override { return 1; }
  void showMessage(const std::string&) override {}
  bool targetLoadRequestUrlTarget(platform::WebView*, const std::string& url, const std::string& target) override {
    auto tab = BrowserObject::initWithUrlAndTitle(url, "");
    tab->setTarget(target);
    tabs.append(tab);
    return true;
  }
  // The commands.
  void displaySettingsButtonPressed() override { ran.push_back("settings"); }
  void displayActiveWebPageButtonPressed(bool) override {}
  void urlTogglePressed() override {}
  void fullScreenMode() override {}
  void normalScreenMode() override {}
  void keyboardToolbarButtonPressed() override {}
  int chosenMouseMode() const override { return 0; }
  int showNextMouseMode() override { return 0; }

  tandor::TabsModel& tabs;
  std::shared_ptr<platform::View> screen = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 480});
  std::vector<std::string> ran;
};

class BrowserControllersTest : public ::testing::Test {
 protected:
  BrowserControllersTest() {
    auto tab = BrowserObject::initWithUrlAndTitle("http://local.test/", "Local");
    tab->setIsActiveView(true);
    model.tabs().setTabs({tab});
    model.tabs().activate(tab);
  }
  ~BrowserControllersTest() override {
    controllers.detachViews();
    platform::RunLoop::main().poll();
  }

  // The tab of the server's window `id`, or nullptr.
  std::shared_ptr<BrowserObject> remoteTab(const std::string& id) const {
    for (const auto& tab : model.tabs().tabs()) {
      if (tab->target() == tandor::kFlashTargetPrefix + id) return tab;
    }
    return nullptr;
  }

  testsupport::TempHome home;
  tandor::BrowserModel model;
  tandor::BrowserControllers controllers{model};
  RecordingViews views{model.tabs()};
  RecordingViews otherViews{model.tabs()};
  // What the session view reports its server's pages through.
  tandor::RemoteTabList sessionTabs;
};

TEST_F(BrowserControllersTest, TheCollaboratorsActOnTheViewsOfTheScreenAttachedLast) {
  controllers.attachViews(views);
  controllers.onViews()->commands.execute(tandor::BrowserCommand::NewTab);
  EXPECT_EQ(views.ran, std::vector<std::string>{"newTab"});

  controllers.detachViews();
  controllers.attachViews(otherViews);
  controllers.onViews()->commands.execute(tandor::BrowserCommand::Settings);
  EXPECT_EQ(views.ran, std::vector<std::string>{"newTab"});
  EXPECT_EQ(otherViews.ran, std::vector<std::string>{"settings"});
}

// A session's report may come after the screen took its views back, at the program's end: the
// collaborators are then out of reach rather than followed where they were, and stay so until
// another screen hands its views.
TEST_F(BrowserControllersTest, ALateCallAfterTheViewsWentFindsNoCollaborators) {
  EXPECT_EQ(controllers.onViews(), nullptr);
  controllers.attachViews(views);
  controllers.detachViews();
  EXPECT_EQ(controllers.onViews(), nullptr);
  controllers.detachViews();
  EXPECT_EQ(controllers.onViews(), nullptr);

  auto& attached = controllers.attachViews(otherViews);
  EXPECT_EQ(controllers.onViews(), &attached);
}

TEST_F(BrowserControllersTest, AServersPageReportsReachTheModelsTabsThroughTheHandOverUntilTheViewsGo) {
  controllers.attachViews(views);
  controllers.onViews()->sessionHandover->registerObservers();

  ASSERT_TRUE(sessionTabs.report(this, {"http://remote.test/one", "One", "3"}));
  auto tab = remoteTab("3");
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->weburl(), "http://remote.test/one");
  EXPECT_EQ(tab->webtitle(), "One");

  ASSERT_TRUE(sessionTabs.report(this, {"http://remote.test/two", "Two", "3"}));
  EXPECT_EQ(tab->weburl(), "http://remote.test/two");
  EXPECT_EQ(tab->webtitle(), "Two");

  // With the screen's views gone the hand-over is gone too: a late report changes nothing.
  controllers.detachViews();
  ASSERT_TRUE(sessionTabs.report(this, {"http://remote.test/three", "Three", "3"}));
  EXPECT_EQ(tab->weburl(), "http://remote.test/two");
  EXPECT_EQ(model.tabs().tabs().size(), 2u);
}

}  // namespace
