// A remote session's key bar in the real window: the keyboard button raises it over the session's
// tab, the keys then typed on the desktop's keyboard reach the session's server, and the bar goes
// once its tab is no longer shown (a new tab opened, another tab chosen, the session's tab
// closed), leaving the bottom bar's buttons drawn and clickable. The session is the framebuffer
// engine's, served on loopback by the shim in front of the RFB fixture.
#include "platform/foundation/Value.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/peers/framebuffer/RfbFixtureServer.h"
#include "tests/support/SessionPort.h"
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

// Where the tablet layout draws what the journey clicks, in window pixels: the tab strip (its
// first and second tab of two, the first one's close button while it is the active tab, and the
// strip's own button for a new tab) and the bottom bar (its +, the tab list, the keyboard button).
constexpr int kStripY = 57;
constexpr int kFirstTabX = 180, kSecondTabX = 545;
constexpr int kFirstTabCloseX = 347, kFirstTabCloseY = 55;
constexpr int kStripNewTabX = 746;
constexpr int kBottomBarY = 1001;
constexpr int kPlusX = 20, kTabListX = 54, kKeyboardX = 638;

// The bar's blue.
bool barBlue(Pixel p) { return p.blue > 200 && p.red < 80; }

enum class Departure { NewTab, OtherTabChosen, SessionTabClosed };

class SessionKeyboardTest : public WindowTest, public testing::WithParamInterface<Departure> {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    testsupport::useSessionPort(shim.port());
    service.setProfileReply(platform::Value(platform::Dictionary{{"h", "127.0.0.1"}, {"appid", "test"}}).toJSON());
    // The commands that start a browser session; the picture is the fixture's.
    shim.setGreeting(peers::ServerScript().command("pk").command("ld").command("gohttp://demo.test/;Tandor demo;0").command("sp"));
  }

  // A bottom bar button's glyph, on the bar's black (a key of the key bar is blue on white).
  bool buttonDrawn(int x) {
    WindowPicture picture = display.picture();
    auto around = [&](const std::function<bool(Pixel)>& matches) {
      return countWhere(picture, x - 18, kBottomBarY - 16, x + 18, kBottomBarY + 16, matches);
    };
    return around(barBlue) > 20 && around([](Pixel p) { return std::min({p.red, p.green, p.blue}) > 230; }) < 20;
  }
  // The key bar: a row of white keys over the bottom bar.
  bool keyBarShown() {
    return countWhere(display.picture(), 0, kBottomBarY - 16, 768, kBottomBarY + 16,
                      [](Pixel p) { return std::min({p.red, p.green, p.blue}) > 230; }) > 5000;
  }
  // The session's tab is shown: its keyboard button is drawn, the web page's green is not.
  bool sessionShown() { return buttonDrawn(kKeyboardX) && !centreOf(display.picture(), kHomeGreen); }

  peers::RfbFixtureServer fixture{64, 48};
  peers::FramebufferShim shim{"127.0.0.1", 0, fixture};
};

TEST_P(SessionKeyboardTest, TheKeyBarTypesIntoItsSessionAndGoesWhenItsTabIsNoLongerShown) {
  start({"-QuilmFlashEngineV2", "0", "-QuilmPortValue", "7", "vantorflash://demo.test/"});
  ASSERT_TRUE(eventually([&] { return shim.hasSession() && sessionShown(); }, kStartSeconds)) << output();
  // A second tab, on the home page, then the session's tab chosen again.
  display.click(kStripNewTabX, kStripY);
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  display.click(kFirstTabX, kStripY);
  ASSERT_TRUE(eventually([&] { return sessionShown(); }, kStepSeconds)) << "the session's tab was not chosen";
  EXPECT_FALSE(keyBarShown());

  display.click(kKeyboardX, kBottomBarY);
  ASSERT_TRUE(eventually([&] { return keyBarShown(); }, kStepSeconds)) << "no key bar";
  display.type("ab");
  const std::vector<peers::RfbKeyEvent> typed = {{true, 'a'}, {false, 'a'}, {true, 'b'}, {false, 'b'}};
  EXPECT_TRUE(eventually([&] { return fixture.keyEvents().size() >= typed.size(); }, kStepSeconds));
  EXPECT_EQ(fixture.keyEvents(), typed);

  switch (GetParam()) {
    case Departure::NewTab: display.click(kStripNewTabX, kStripY); break;
    case Departure::OtherTabChosen: display.click(kSecondTabX, kStripY); break;
    case Departure::SessionTabClosed: display.click(kFirstTabCloseX, kFirstTabCloseY); break;
  }
  ASSERT_TRUE(waitForColour(kHomeGreen)) << "the home page's tab did not come";
  EXPECT_TRUE(eventually([&] { return !keyBarShown(); }, kStepSeconds)) << "the key bar stayed over the web page";
  EXPECT_TRUE(eventually([&] { return buttonDrawn(kPlusX) && buttonDrawn(kTabListX); }, kStepSeconds))
      << "the bottom bar's buttons stayed hidden";
  // The bottom bar takes its clicks again: the tab list covers the page.
  display.click(kTabListX, kBottomBarY);
  EXPECT_TRUE(eventually([&] { return !centreOf(display.picture(), kHomeGreen); }, kStepSeconds)) << "no tab list";
}

INSTANTIATE_TEST_SUITE_P(EachDeparture, SessionKeyboardTest,
                         testing::Values(Departure::NewTab, Departure::OtherTabChosen, Departure::SessionTabClosed),
                         [](const testing::TestParamInfo<Departure>& info) {
                           switch (info.param) {
                             case Departure::NewTab: return std::string("NewTab");
                             case Departure::OtherTabChosen: return std::string("OtherTabChosen");
                             case Departure::SessionTabClosed: return std::string("SessionTabClosed");
                           }
                           return std::string();
                         });

}  // namespace
}  // namespace windowtests
