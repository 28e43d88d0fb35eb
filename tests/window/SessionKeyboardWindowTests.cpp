// A remote session's keyboard in the real window, for both engines: the keyboard button raises it
// over the session's tab, the keys then typed on the desktop's keyboard (text, and the arrows,
// Tab, Escape, Delete, Home, End and the page keys as the session's key bar sends them) reach the
// session's server, and the keyboard goes once its tab is no longer shown (a new tab opened,
// another tab chosen, the settings opened, the session's tab closed): nothing typed meanwhile
// reaches the server, and the bottom bar's buttons are drawn and clickable again. The older
// engine's own key bar sends its keys and lets no click through to the bar under it. The newer
// engine's server is the scripted rendering server; the older one's the shim in front of the RFB
// fixture.
#include "platform/foundation/Value.h"
#include "tests/peers/DemoStream.h"
#include "tests/peers/RenderingServer.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/peers/framebuffer/RfbFixtureServer.h"
#include "tests/support/SessionPort.h"
#include "tests/window/WindowFixture.h"

namespace windowtests {
namespace {

// Where the tablet layout draws what the journey clicks, in window pixels: the tab strip (its
// first and second tab of two, the first one's close button while it is the active tab, and the
// strip's own button for a new tab), the bottom bar (its +, the tab list, the keyboard button) and
// the settings button on the top bar.
constexpr int kStripY = 57;
constexpr int kFirstTabX = 180, kSecondTabX = 545;
constexpr int kFirstTabCloseX = 347, kFirstTabCloseY = 55;
constexpr int kStripNewTabX = 746;
constexpr int kBottomBarY = 1001;
constexpr int kPlusX = 20, kTabListX = 54, kKeyboardX = 638;
constexpr int kTopBarY = 22, kSettingsX = 768 - 40 + 15;
// The older engine's key bar across the bottom: twelve keys of 64 pixels, "tab" first, "esc"
// third, the left arrow fifth.
constexpr int kKeyBarY = 1024 - 20;
constexpr int kKeyBarTabX = 32, kKeyBarEscX = 160, kKeyBarLeftX = 288;

// The bar's blue.
bool barBlue(Pixel p) { return p.blue > 200 && p.red < 80; }

enum class Engine { Newer, Framebuffer };

using Key = peers::RfbKeyEvent;
std::vector<Key> stroke(std::uint32_t keysym) { return {{true, keysym}, {false, keysym}}; }
std::vector<Key> strokes(std::initializer_list<std::uint32_t> keysyms) {
  std::vector<Key> keys;
  for (std::uint32_t keysym : keysyms) {
    auto one = stroke(keysym);
    keys.insert(keys.end(), one.begin(), one.end());
  }
  return keys;
}

// The session's server, either engine's: its port and the keys it has received.
class SessionServer {
 public:
  virtual ~SessionServer() = default;
  virtual unsigned short port() const = 0;
  virtual bool hasSession() const = 0;
  virtual std::vector<Key> keys() const = 0;
};

class NewerServer : public SessionServer {
 public:
  NewerServer() { server.setGreeting(peers::demoStream({.seconds = 300, .width = 64, .height = 48})); }
  unsigned short port() const override { return server.port(); }
  bool hasSession() const override { return !server.sessions().empty(); }
  std::vector<Key> keys() const override {
    std::vector<Key> keys;
    auto sessions = server.sessions();
    if (sessions.empty()) return keys;
    for (const auto& m : sessions.back().messages) {
      if (m.type == 4 && m.fields.size() == 2) keys.push_back({m.fields[0] != 0, m.fields[1]});
    }
    return keys;
  }
  peers::RenderingServer server{"127.0.0.1", 0};
};

class FramebufferServer : public SessionServer {
 public:
  FramebufferServer() {
    // The commands that start a browser session; the picture is the fixture's.
    shim.setGreeting(
        peers::ServerScript().command("pk").command("ld").command("gohttp://demo.test/;Tandor demo;0").command("sp"));
  }
  unsigned short port() const override { return shim.port(); }
  bool hasSession() const override { return shim.hasSession(); }
  std::vector<Key> keys() const override { return fixture.keyEvents(); }
  peers::RfbFixtureServer fixture{64, 48};
  peers::FramebufferShim shim{"127.0.0.1", 0, fixture};
};

class WindowSessionTest : public WindowTest {
 protected:
  void startSession(Engine engine) {
    engine_ = engine;
    if (engine == Engine::Newer) {
      server = std::make_unique<NewerServer>();
    } else {
      server = std::make_unique<FramebufferServer>();
    }
    testsupport::useSessionPort(server->port());
    service.setProfileReply(platform::Value(platform::Dictionary{{"h", "127.0.0.1"}, {"appid", "test"}}).toJSON());
    start({"-QuilmFlashEngineV2", engine == Engine::Newer ? "1" : "0", "-QuilmPortValue", "7",
           "vantorflash://demo.test/"});
    ASSERT_TRUE(eventually([&] { return server->hasSession() && sessionShown(); }, kStartSeconds)) << output();
  }

  // A bottom bar button's glyph, on the bar's black (a key of the key bar is blue on white).
  bool buttonDrawn(int x) {
    WindowPicture picture = display.picture();
    auto around = [&](const std::function<bool(Pixel)>& matches) {
      return countWhere(picture, x - 18, kBottomBarY - 16, x + 18, kBottomBarY + 16, matches);
    };
    return around(barBlue) > 20 && around([](Pixel p) { return std::min({p.red, p.green, p.blue}) > 230; }) < 20;
  }
  // The session's keyboard: the older engine's key bar, a row of white keys over the bottom bar;
  // the newer engine's keys, white keys filling the bottom of the window.
  bool keyboardShown() {
    auto white = [](Pixel p) { return std::min({p.red, p.green, p.blue}) > 230; };
    if (engine_ == Engine::Framebuffer)
      return countWhere(display.picture(), 0, kBottomBarY - 16, 768, kBottomBarY + 16, white) > 5000;
    return countWhere(display.picture(), 0, 1024 - 200, 768, 1024, white) > 30000;
  }
  // The settings: their light grey rows across the top half of the window, where the session
  // shows its picture.
  bool settingsShown() {
    auto light = [](Pixel p) { return std::min({p.red, p.green, p.blue}) > 230; };
    return countWhere(display.picture(), 0, 100, 768, 500, light) > 768 * 400 / 2;
  }
  // The session's tab is shown: its keyboard button is drawn, the web page's green is not.
  bool sessionShown() { return buttonDrawn(kKeyboardX) && !centreOf(display.picture(), kHomeGreen); }
  bool keysArrived(std::size_t count) {
    return eventually([&] { return server->keys().size() >= count; }, kStepSeconds);
  }
  void raiseKeyboard() {
    display.click(kKeyboardX, kBottomBarY);
    ASSERT_TRUE(eventually([&] { return keyboardShown(); }, kStepSeconds)) << "no keyboard";
  }

  std::unique_ptr<SessionServer> server;
  Engine engine_ = Engine::Newer;
};

std::string engineName(Engine engine) { return engine == Engine::Newer ? "Newer" : "Framebuffer"; }

enum class Departure { NewTab, OtherTabChosen, SettingsOpened, SessionTabClosed };

class SessionKeyboardTest : public WindowSessionTest,
                            public testing::WithParamInterface<std::tuple<Engine, Departure>> {};

TEST_P(SessionKeyboardTest, TheKeyboardTypesIntoItsSessionAndGoesWhenItsTabIsNoLongerShown) {
  const auto [engine, departure] = GetParam();
  startSession(engine);
  // A second tab, on the home page, then the session's tab chosen again.
  display.click(kStripNewTabX, kStripY);
  ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  display.click(kFirstTabX, kStripY);
  ASSERT_TRUE(eventually([&] { return sessionShown(); }, kStepSeconds)) << "the session's tab was not chosen";
  EXPECT_FALSE(keyboardShown());

  raiseKeyboard();
  display.type("ab");
  ASSERT_TRUE(keysArrived(4));
  EXPECT_EQ(server->keys(), strokes({'a', 'b'}));

  switch (departure) {
    case Departure::NewTab: display.click(kStripNewTabX, kStripY); break;
    case Departure::OtherTabChosen: display.click(kSecondTabX, kStripY); break;
    case Departure::SettingsOpened: display.click(kSettingsX, kTopBarY); break;
    case Departure::SessionTabClosed: display.click(kFirstTabCloseX, kFirstTabCloseY); break;
  }
  if (departure == Departure::SettingsOpened) {
    ASSERT_TRUE(eventually([&] { return settingsShown(); }, kStepSeconds)) << "no settings";
  } else {
    ASSERT_TRUE(waitForColour(kHomeGreen)) << "the home page's tab did not come";
    EXPECT_TRUE(eventually([&] { return !keyboardShown(); }, kStepSeconds)) << "the keyboard stayed over the web page";
    EXPECT_TRUE(eventually([&] { return buttonDrawn(kPlusX) && buttonDrawn(kTabListX); }, kStepSeconds))
        << "the bottom bar's buttons stayed hidden";
  }
  // Typed where the session is not shown: none of it may reach the server. An address then
  // typed and loaded shows that those keys have been handled.
  display.type("z");
  display.key("Left");
  if (departure == Departure::SettingsOpened) {
    display.key("Escape");  // leaves the settings
    ASSERT_TRUE(eventually([&] { return sessionShown(); }, kStepSeconds)) << "the settings were not left";
    EXPECT_FALSE(keyboardShown()) << "the keyboard came back by itself";
    // A web page's tab for the address below: the session's own tab would send it to the server.
    display.click(kStripNewTabX, kStripY);
    ASSERT_TRUE(waitForColour(kHomeGreen)) << output();
  }
  ASSERT_TRUE(typeOverTheAddress(site->url("/typed")));
  display.key("Return");
  ASSERT_TRUE(waitForColour(kTypedPurple)) << output();
  EXPECT_EQ(server->keys(), strokes({'a', 'b'})) << "what was typed elsewhere reached the server";
  if (departure == Departure::SessionTabClosed) {
    // The bottom bar takes its clicks again: the tab list covers the page.
    display.click(kTabListX, kBottomBarY);
    EXPECT_TRUE(eventually([&] { return !centreOf(display.picture(), kTypedPurple); }, kStepSeconds)) << "no tab list";
  }
}

using EngineAndDeparture = std::tuple<Engine, Departure>;

std::string caseName(const testing::TestParamInfo<EngineAndDeparture>& info) {
  const char* departures[] = {"NewTab", "OtherTabChosen", "SettingsOpened", "SessionTabClosed"};
  return engineName(std::get<0>(info.param)) + departures[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(EachEngineAndDeparture, SessionKeyboardTest,
                         testing::Combine(testing::Values(Engine::Newer, Engine::Framebuffer),
                                          testing::Values(Departure::NewTab, Departure::OtherTabChosen,
                                                          Departure::SettingsOpened, Departure::SessionTabClosed)),
                         caseName);

class DesktopKeysTest : public WindowSessionTest, public testing::WithParamInterface<Engine> {};

// Every key of the desktop's keyboard that the session's key bar can send reaches the session as
// the key bar sends it, down and up as a letter; Home, End and the page keys as their keysyms.
TEST_P(DesktopKeysTest, TheDesktopsSpecialKeysReachTheSession) {
  startSession(GetParam());
  raiseKeyboard();
  for (const char* key : {"Left", "Up", "Down", "Right", "Tab", "Escape", "Delete", "Home", "End", "Prior", "Next"}) {
    display.key(key);
  }
  display.type("a");
  const auto expected =
      strokes({0xFF51, 0xFF52, 0xFF54, 0xFF53, 0xFF09, 0xFF1B, 0xFFFF, 0xFF50, 0xFF57, 0xFF55, 0xFF56, 'a'});
  ASSERT_TRUE(keysArrived(expected.size())) << output();
  EXPECT_EQ(server->keys(), expected);
  EXPECT_FALSE(centreOf(display.picture(), kHomeGreen)) << "a web page's tab came over the session";
}

INSTANTIATE_TEST_SUITE_P(EachEngine, DesktopKeysTest, testing::Values(Engine::Newer, Engine::Framebuffer),
                         [](const testing::TestParamInfo<Engine>& info) { return engineName(info.param); });

// The older engine's key bar sends its keys, and a click on it reaches no button of the bottom
// bar drawn under it (its "tab" lies over the bar's +, which would open a tab and take the
// keyboard away from the session).
TEST_F(WindowSessionTest, TheFramebufferKeyBarsKeysReachTheServerAndNoClickPassesThrough) {
  startSession(Engine::Framebuffer);
  raiseKeyboard();
  display.click(kKeyBarTabX, kKeyBarY);
  display.click(kKeyBarEscX, kKeyBarY);
  display.click(kKeyBarLeftX, kKeyBarY);
  display.type("q");
  std::vector<Key> expected = strokes({0xFF09, 0xFF1B});
  expected.push_back({true, 0xFF51});  // the bar's arrows send the key down only
  for (const Key& key : stroke('q')) expected.push_back(key);
  ASSERT_TRUE(keysArrived(expected.size())) << output();
  EXPECT_EQ(server->keys(), expected);
  EXPECT_FALSE(centreOf(display.picture(), kHomeGreen)) << "a web page's tab came over the session";
}

}  // namespace
}  // namespace windowtests
