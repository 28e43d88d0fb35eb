// The page tools alone, over a recording view: a tab that streams a session answers each tool
// with an alert and keeps its page, the location page replaces the active tab's address, and a
// launch opens the what's-new page or the house ad's link in a new tab (a store link goes to the
// system instead). Tabs here have no page of their own (a restored tab gets one when first
// shown), except the session tab, which shows another view.
#include "browser/pagetools/PageToolsController.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/ServiceHost.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "tests/browser/RecordingPage.h"

namespace {

using tandor::BrowserObject;

struct ToolsView : tandor::PageToolsView {
  explicit ToolsView(tandor::TabsModel& model) : tabs(model) {}
  void dismissPresentedScreen() override {}
  void dismissBrowserSettings() override { ran.push_back("settings closed"); }
  int settingsFontSize() const override { return 0; }
  platform::View* screenView() override { return nullptr; }
  platform::Rect pageSettingsButtonFrame() const override { return {}; }
  void addNewWebPage() override {
    auto tab = BrowserObject::initWithUrlAndTitle("http://home.test/", "Home");
    tabs.append(tab);
    tabs.activate(tab);
    ran.push_back("new tab");
  }
  void redrawCurrentView() override {}
  tandor::LaunchPages launchPages() const override { return pages; }

  tandor::TabsModel& tabs;
  tandor::LaunchPages pages{"http://maker.test/new", "", "store.test"};
  std::vector<std::string> ran;
};

class PageToolsTest : public ::testing::Test {
 protected:
  PageToolsTest() {
    platform::AlertView::clearShownAlerts();
    tabs.append(tab);
    tabs.activate(tab);
  }

  tandor::TabsModel tabs;
  ToolsView view{tabs};
  tandor::PageToolsController tools{tabs, view};
  std::shared_ptr<BrowserObject> tab = BrowserObject::initWithUrlAndTitle("http://page.test/", "Page");
};

TEST_F(PageToolsTest, ASessionTabAnswersEachToolWithAnAlertAndKeepsItsPage) {
  auto session = std::make_shared<browsertests::RecordingPage>();
  tab->setBrowser(session);
  struct Case {
    const char* tool;
    std::function<void()> use;
    std::string alert;
  };
  const Case cases[] = {
      {"font size", [&] { tools.fontSizeChanged(3); }, "Font Size Changed"},
      {"location", [&] { tools.selectLocation(); }, "Select Location"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    view.ran.clear();
    platform::AlertView::clearShownAlerts();
    c.use();
    EXPECT_TRUE(view.ran.empty());
    ASSERT_EQ(platform::AlertView::shownAlerts().size(), 1u);
    EXPECT_EQ(platform::AlertView::shownAlerts()[0]->title(), c.alert);
    EXPECT_EQ(tab->weburl(), "http://page.test/");
    EXPECT_TRUE(session->loads.empty());
  }
  platform::AlertView::clearShownAlerts();
  tools.printWebPage();
  ASSERT_EQ(platform::AlertView::shownAlerts().size(), 1u);
  EXPECT_EQ(platform::AlertView::shownAlerts()[0]->title(), "Print Message");
}

TEST_F(PageToolsTest, TheLocationPageReplacesTheActiveTabsAddressAndClosesThePhonesSettings) {
  for (auto idiom : {platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad}) {
    platform::Device::setIdiom(idiom);
    view.ran.clear();
    tools.selectLocation();
    EXPECT_EQ(tab->weburl(), "http://" + tandor::serviceHost() + "/Location");
    EXPECT_EQ(tab->webtitle(), tandor::kLoadingTitle);
    EXPECT_EQ(view.ran, idiom == platform::UserInterfaceIdiom::Pad ? std::vector<std::string>{}
                                                                   : std::vector<std::string>{"settings closed"});
  }
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Phone);
}

TEST_F(PageToolsTest, ALaunchOpensTheWhatsNewPageOrTheHouseAdsLinkInANewTab) {
  struct Case {
    const char* name;
    bool houseAd;
    std::string link;
    std::string shown;     // the new tab's address
    std::string external;  // the address the system was asked to open, if any
  };
  const Case cases[] = {
      {"what's new", false, "", "http://maker.test/new", ""},
      {"house ad to a page", true, "http://ad.test/offer", "http://ad.test/offer", ""},
      {"house ad into the store", true, "http://store.test/app/1", "http://home.test/", "http://store.test/app/1"},
      {"house ad to the store's own scheme", true, "itms://app/1", "http://home.test/", "itms://app/1"},
      {"house ad without a link", true, "", "http://home.test/", ""},
  };
  auto& application = platform::Application::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.pages.houseAdLink = c.link;
    const std::size_t opened = application.openedURLs().size();
    const std::size_t before = tabs.size();
    tools.launchWebPage(c.houseAd);
    ASSERT_EQ(tabs.size(), before + 1);
    EXPECT_EQ(tabs.active()->weburl(), c.shown);
    EXPECT_EQ(tab->weburl(), "http://page.test/") << "the tab that was active keeps its page";
    if (c.external.empty()) {
      EXPECT_EQ(application.openedURLs().size(), opened);
    } else {
      ASSERT_EQ(application.openedURLs().size(), opened + 1);
      EXPECT_EQ(application.openedURLs().back(), c.external);
    }
  }
}

}  // namespace
