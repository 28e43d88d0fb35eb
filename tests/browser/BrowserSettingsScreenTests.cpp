// The settings screen opened from the browser screen on the real engine: the pickers it leads to,
// the user agent that new pages send, the clearing as the cookie store, the history and the
// engine's cache see it, the brightness veil and the colour of the bars.
#include <gtest/gtest.h>

#include "browser/settings/ArchivedColor.h"
#include "platform/foundation/Files.h"
#include "platform/net/URLCache.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRenderer.h"
#include "tests/browser/BrowserScreenFixture.h"

namespace {

using browsertests::BrowserScreenTest;
using browsertests::site;

class SettingsFromBrowserTest : public BrowserScreenTest {
 protected:
  // Shows the browser screen and opens its settings as the gear button does.
  tandor::BrowserSettingsController& openSettings() {
    auto& screen = open();
    navigation = std::make_shared<platform::NavigationController>(screen.browserSettingsController());
    screen.setSettingsNavigationController(navigation);
    screen.setPresentingScreen(root.get());
    screen.displaySettingsButtonPressed();
    return *screen.browserSettingsController();
  }
  std::shared_ptr<platform::TableViewCell> cell(int section, int row) {
    return browser->browserSettingsController()->tblView()->cellForRowAtIndexPath(
        platform::IndexPath::forRow(row, section));
  }
  template <class T>
  T* control(int section, int row) {
    for (const auto& view : cell(section, row)->subviews()) {
      if (auto* found = dynamic_cast<T*>(view.get())) return found;
    }
    return nullptr;
  }
  void touch(int section, int row) {
    control<platform::Button>(section, row)->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  }
  // The User-Agent of the latest request for `path`.
  static std::string agentOf(const std::string& path) {
    std::string agent;
    for (const auto& request : site().requests()) {
      if (request.target == path) agent = request.header("User-Agent").value_or("");
    }
    return agent;
  }
  void TearDown() override {
    navigation.reset();
    BrowserScreenTest::TearDown();
  }

  std::shared_ptr<platform::NavigationController> navigation;
};

TEST_F(SettingsFromBrowserTest, UserAgentChoiceReachesOnlyPagesOpenedAfterwards) {
  openSettings();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  std::string before = agentOf("/home");

  touch(4, 4);  // "User Agent"
  ASSERT_EQ(navigation->topViewController(), browser->userAgentViewController().get());
  browser->userAgentViewController()->pickerView()->userSelectRow(1, 0);  // FireFox

  tab->content()->loadRequest(page("old"));
  ASSERT_TRUE(waitForTitle(*tab, "old"));
  EXPECT_EQ(agentOf("/p/old"), before);
  browser->addNewWebPageWithURL(page("new"));
  ASSERT_TRUE(waitForTitle(*browser->activeBrowserObject(), "new"));
  EXPECT_NE(agentOf("/p/new").find("Firefox/33.0"), std::string::npos) << agentOf("/p/new");
}

TEST_F(SettingsFromBrowserTest, TabletDeviceTypeSendsTheStoredDeviceAgent) {
  platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  defaults().setString("deviceua", "TandorTablet/1.0");
  defaults().setInteger("QuilmUserAgent1", 3);
  auto& screen = open();
  screen.addNewWebPageWithURL(page("tablet"));
  ASSERT_TRUE(waitForTitle(*screen.activeBrowserObject(), "tablet"));
  EXPECT_EQ(agentOf("/p/tablet"), "TandorTablet/1.0");
}

TEST_F(SettingsFromBrowserTest, TimezoneButtonPushesThePicker) {
  openSettings();
  touch(1, 6);
  EXPECT_EQ(navigation->topViewController(), browser->timezoneViewController().get());
}

TEST_F(SettingsFromBrowserTest, ClearingCookiesSetsTheProfileCookiesAgainAtOnce) {
  openSettings();
  platform::Cookie visitor;
  visitor.name = "visitor";
  visitor.value = "1";
  visitor.domain = "127.0.0.1";
  visitor.path = "/";
  platform::CookieStore::shared().setCookie(visitor);
  touch(3, 1);  // "Clear Cookies"
  platform::AlertView::lastShownAlert()->answer(0);
  std::multiset<std::string> names;
  for (const auto& cookie : platform::CookieStore::shared().cookies()) names.insert(cookie.name);
  EXPECT_EQ(names, (std::multiset<std::string>{"dvtype", "country", "country", "lang", "lang", "dvid", "dvid"}));
}

TEST_F(SettingsFromBrowserTest, ClearingHistoryEmptiesTheHistoryFile) {
  openSettings();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  tab->content()->loadRequest(page("visited"));
  ASSERT_TRUE(runUntil([&] { return model().history().count(page("visited")) > 0; }));
  touch(3, 2);  // "Clear History"
  platform::AlertView::lastShownAlert()->answer(0);
  EXPECT_EQ(model().history().count(page("visited")), 0u);
  ASSERT_TRUE(model().finishSavingHistory());
  auto stored = platform::KeyedUnarchiver::unarchiveRootObjectFromFile(
      tandor::BrowserViewController::dataFilePath("history.plist"));
  ASSERT_TRUE(stored);
  EXPECT_FALSE((*stored)["history"].find(page("visited")));
}

// A cached image is fetched from the server again only after the cache is cleared.
TEST_F(SettingsFromBrowserTest, ClearingTheCacheMakesTheEngineFetchAgain) {
  static testsupport::TestHttpServer server([](const testsupport::TestHttpRequest& request) {
    if (request.target == "/pixel.png") {
      static const std::string png = [] {
        auto bytes = platform::readFile(platform::AppFolders::resourcePath("circle", "png"));
        return std::string(bytes->begin(), bytes->end());
      }();
      return testsupport::TestHttpResponse{
          200, {{"Content-Type", "image/png"}, {"Cache-Control", "max-age=3600"}}, png};
    }
    std::string title = request.target.substr(1);
    return testsupport::TestHttpResponse{
        200,
        {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}},
        "<html><head><title>" + title + "</title></head><body><img src=\"/pixel.png\"></body></html>"};
  });
  auto images = [&] {
    int count = 0;
    for (const auto& request : server.requests()) count += request.target == "/pixel.png";
    return count;
  };
  openSettings();
  auto tab = browser->activeBrowserObject();
  ASSERT_TRUE(waitForTitle(*tab, "Home"));
  for (const char* name : {"first", "second"}) {
    tab->content()->loadRequest(server.url(std::string("/") + name));
    ASSERT_TRUE(waitForTitle(*tab, name))
        << evaluate(*tab, "document.readyState + ' ' + document.title + ' ' + location.href");
  }
  EXPECT_EQ(images(), 1);  // the second page took it from the cache
  touch(3, 3);             // "Clear Cache"
  platform::AlertView::lastShownAlert()->answer(0);
  tab->content()->loadRequest(server.url("/third"));
  ASSERT_TRUE(waitForTitle(*tab, "third"));
  EXPECT_TRUE(runUntil([&] { return images() == 2; }));
}

// The brightness slider darkens the whole screen (here the light ground beside the add-tab
// button) through the browser's veil.
TEST_F(SettingsFromBrowserTest, BrightnessDarkensTheScreen) {
  auto& settings = openSettings();
  browser->dismissBrowserSettings();
  platform::ScreenRenderer renderer({320, 480}, 1);
  auto stripRed = [&] {
    renderer.update(window.get());
    return renderer.pixelAt(318, 70).red;
  };
  int bright = stripRed();
  ASSERT_GT(bright, 100);
  control<platform::Slider>(4, 1)->slideTo(0.5f);
  EXPECT_NEAR(settings.brightnessValue(), 0.5f, 1e-6);
  EXPECT_LT(stripRed(), bright * 0.7);
}

TEST_F(SettingsFromBrowserTest, AChosenColourTintsTheBarsAndTheStripAndOutlivesARestart) {
  defaults().setString("QuilmActiveMode", "0");
  openSettings();
  touch(4, 3);  // "Customize Colors"
  auto* picker = dynamic_cast<tandor::ColorPickerViewController*>(navigation->topViewController());
  ASSERT_TRUE(picker);
  picker->pickerView().dispatchTouchEvent({11 + 298 / 3.0, 120});  // green
  picker->pickerView().dispatchTouchEvent({15, 420});              // full brightness
  picker->chooseButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
  EXPECT_FALSE(root->presentedViewController());

  platform::Color chosen = *browser->navigationBarColor();
  EXPECT_GT(chosen.green, 0.9f);
  EXPECT_LT(chosen.red, 0.1f);
  EXPECT_EQ(tandor::storedColor("QuilmBackgroundColor"), chosen);
  EXPECT_EQ(browser->tabFolder()->tabBackgroundColor(), chosen);

  // The bars are looked at, not a keyboard over the bottom one (under load, a late key message
  // of an earlier test's session has been seen to raise it).
  platform::Keyboard::shared().hide();
  platform::ScreenRenderer renderer({320, 480}, 1);
  renderer.update(window.get());
  auto isChosen = [&](int x, int y) {
    auto p = renderer.pixelAt(x, y);
    return std::abs(p.red - chosen.red * 255) < 3 && std::abs(p.green - chosen.green * 255) < 3 &&
           std::abs(p.blue - chosen.blue * 255) < 3;
  };
  auto describe = [&](int x, int y) {
    auto p = renderer.pixelAt(x, y);
    return std::to_string(p.red) + "," + std::to_string(p.green) + "," + std::to_string(p.blue);
  };
  EXPECT_TRUE(isChosen(2, 30)) << describe(2, 30);    // the top bar
  EXPECT_TRUE(isChosen(2, 470)) << describe(2, 470);  // the bottom bar

  // A restart applies the stored colour.
  TearDown();
  auto& again = open();
  EXPECT_EQ(again.navigationBarColor(), chosen);
  EXPECT_EQ(again.chrome().navigationBar->backgroundColor(), chosen);
}

}  // namespace
