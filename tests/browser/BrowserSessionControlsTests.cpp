// The browser screen's session controls on the real engine, with a session view put into the
// active tab and connected to a loopback peer: the keyboard button, typing captured for the
// framebuffer engine with its latched modifiers, the key bar, the game keys and the mouse modes,
// as the peer receives them.
#include <algorithm>

#include "browser/SessionControlViews.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "tests/browser/BrowserScreenFixture.h"
#include "tests/browser/tabs/RecordingContentView.h"
#include "tests/peers/RenderingServer.h"
#include "tests/peers/framebuffer/FramebufferShim.h"
#include "tests/support/SessionPort.h"

namespace peers {
// GoogleTest finds this by the argument's namespace and uses it when a comparison fails: {true,
// 0xFFE3} prints as "down 0xffe3". The stream is set back to decimal for whatever is printed next.
inline void PrintTo(const RfbKeyEvent& key, std::ostream* out) {
  *out << (key.down ? "down " : "up ") << std::hex << "0x" << key.keysym << std::dec;
}
inline void PrintTo(const ReceivedMessage& message, std::ostream* out) { *out << describe(message); }
}  // namespace peers

namespace browsertests {
namespace {

using tandor::kKeyBarAlt;
using tandor::kKeyBarCtrl;
using tandor::kKeyBarFn;
using Keys = std::vector<peers::RfbKeyEvent>;

// X11 key symbols, as the framebuffer protocol carries them. Printable characters travel as their
// own code, which is why the expected lists can hold 'a' or ' '.
constexpr std::uint32_t kControlKey = 0xFFE3, kAltKey = 0xFFE9, kBackspace = 0xFF08;

// A test opens one of two kinds of session, and the fixture keeps hold of its view, so the test
// can drive it directly and the tear-down can end it before the screen goes.
class SessionControlsTest : public BrowserScreenTest {
 protected:
  void SetUp() override {
    BrowserScreenTest::SetUp();
    defaults().setInteger("QuilmPortValue", 7);
  }
  // The keyboard is let go and the session stopped while the screen still exists. One test also
  // calls this by hand after each of its turns and the framework then calls it once more, so every
  // step has to bear finding nothing left to do.
  void TearDown() override {
    if (auto* responder = platform::View::firstResponder()) responder->resignFirstResponder();
    if (flash) flash->stop();
    flash.reset();
    remote.reset();
    BrowserScreenTest::TearDown();
  }

  // The active tab shows `view`, laid out by the screen.
  void showInActiveTab(tandor::BrowserViewController& screen, std::shared_ptr<platform::View> view) {
    auto tab = screen.activeBrowserObject();
    // The old content has to leave the screen first, since after setBrowser() the tab no longer
    // leads to it. redrawViews() then places the new view.
    if (tab->browser()) tab->browser()->removeFromSuperview();
    tab->setBrowser(std::move(view));
    screen.redrawViews(screen.activemode());
  }

  // The framebuffer engine chosen and its session view in the active tab, talking to `fixture`
  // through a shim on `address`.
  tandor::BrowserViewController& openWithFramebufferSession(const std::string& address,
                                                            peers::RfbFixtureServer& fixture) {
    // The base set-up stored engine 3; 0 chooses the framebuffer engine and has to be stored
    // before the screen is made.
    defaults().setInteger("QuilmFlashEngineV2", 0);
    shim = std::make_unique<peers::FramebufferShim>(address, 0, fixture);
    // The shim is started with port 0, so the port it really got is read back and passed on before
    // the session view connects.
    testsupport::useSessionPort(shim->port());
    auto& screen = open();
    // The new view takes the frame of the tab's present content, so the frame has to be read
    // before showInActiveTab() replaces that content.
    flash = std::make_shared<tandor::UIFlashViewBrowser>(screen.activeBrowserObject()->browser()->frame());
    showInActiveTab(screen, flash);
    flash->startVNCConnection({{"h", address}});
    // Keys are worth sending only once the shim has a session, so the helper returns after that.
    EXPECT_TRUE(runUntil([&] { return shim->hasSession(); }));
    return screen;
  }

  // The newer engine's session view in the active tab, connected to `server`.
  tandor::BrowserViewController& openWithRemoteSession(peers::RenderingServer& server) {
    // The engine stays at the 3 stored by the base set-up. The caller must already have passed the
    // server's port to useSessionPort().
    auto& screen = open();
    remote = std::make_shared<tandor::UIRemoteViewBrowser>(screen.activeBrowserObject()->browser()->frame());
    showInActiveTab(screen, remote);
    remote->start({{"h", server.address()}, {"appid", "test"}});
    // A session can be listed before its header has arrived, so both are waited for; the empty
    // check comes first because it guards the index.
    EXPECT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
    return screen;
  }

  // Title and tag must both match, and an item without a tag counts as 0. A missing item throws,
  // because there is no button to return a reference to.
  static platform::Button& keyBarItem(tandor::BrowserViewController& screen, const std::string& title, int tag = 0) {
    for (const auto& item : screen.chrome().sessionControls.keyBarItems) {
      if (item->titleForState(platform::ControlStateNormal) == title && item->tag() == tag) return *item;
    }
    throw std::runtime_error("no key bar item " + title);
  }

  // Keys typed as the system keyboard would into the capture field.
  static platform::TextField& captureField(tandor::BrowserViewController& screen) {
    return *screen.chrome().sessionControls.keyboardHiddenTextView;
  }

  // Waits for at least this many, so surplus keys do not hold it up; the exact comparison that
  // follows in the tests is what shows them.
  bool receivedKeys(const peers::RfbFixtureServer& fixture, std::size_t count) {
    return runUntil([&] { return fixture.keyEvents().size() >= count; });
  }

  std::unique_ptr<peers::FramebufferShim> shim;
  std::shared_ptr<tandor::UIFlashViewBrowser> flash;
  std::shared_ptr<tandor::UIRemoteViewBrowser> remote;
};

// The server's action-key and pointer messages of its latest session.
std::vector<peers::ReceivedMessage> messagesOfType(const peers::RenderingServer& server, std::uint8_t type) {
  // Works on a copy and keeps the order of arrival. Without a session it returns an empty list, so
  // it can be polled from the start.
  auto sessions = server.sessions();
  if (sessions.empty()) return {};
  auto messages = sessions.back().messages;
  std::erase_if(messages, [&](const peers::ReceivedMessage& m) { return m.type != type; });
  return messages;
}

TEST_F(SessionControlsTest, TheKeyButtonTogglesTheNewerSessionsKeyboardOrTheCaptureField) {
  struct Case {
    const char* stored;  // the stored engine, or nullptr for none
    bool framebuffer;
  };
  // Only a stored 0 selects the capture field. An absent value, 1 and 3 all leave the keyboard to
  // the session, which is told by a notification.
  for (const Case& c : {Case{nullptr, false}, Case{"1", false}, Case{"3", false}, Case{"0", true}}) {
    SCOPED_TRACE(c.stored ? c.stored : "absent");
    if (c.stored) {
      defaults().setInteger("QuilmFlashEngineV2", std::stoi(c.stored));
    } else {
      // The base set-up stores 3, so the absent case has to remove the key itself.
      defaults().removeObjectForKey("QuilmFlashEngineV2");
    }
    auto& screen = open();
    int toggles = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        "toggleKeyboard", &screen, [&](const platform::Notification&) { ++toggles; });
    auto& field = captureField(screen);
    screen.keyboardToolbarButtonPressed();
    EXPECT_EQ(toggles, c.framebuffer ? 0 : 1);
    EXPECT_EQ(field.isFirstResponder(), c.framebuffer);
    if (c.framebuffer) {
      EXPECT_EQ(platform::Keyboard::shared().accessoryView(), screen.chrome().sessionControls.accessory);
      EXPECT_EQ(field.returnKeyType(), platform::ReturnKeyType::Done);
      screen.keyboardToolbarButtonPressed();
      EXPECT_FALSE(field.isFirstResponder()) << "a second press closes the keyboard";
    }
    // Each turn opens a screen of its own, so this one is closed and its keyboard let go before
    // the next. The stored engine survives this, and each turn sets it anew.
    TearDown();
  }
}

// The keyboard raised over a session's tab goes once that tab is no longer shown: another tab
// chosen, a new one opened, or the session's tab closed; a press over the session's tab again
// raises it again.
TEST_F(SessionControlsTest, TheSessionKeyboardGoesWhenItsTabIsNoLongerShown) {
  defaults().setInteger("QuilmFlashEngineV2", 0);
  auto& screen = open();
  auto& field = captureField(screen);
  // Held here so that the tab outlives its removal from the model in the last departure.
  auto sessionTab = screen.activeBrowserObject();
  // The order matters: the second departure chooses the last tab in the list, which is there
  // because the first one opened it.
  const std::vector<std::pair<const char*, std::function<void()>>> departures = {
      {"a new tab", [&] { screen.addNewWebPageWithURL("about:blank"); }},
      {"another tab chosen", [&] { screen.updateActiveBrowserObject(model().tabs().tabs().back()); }},
      {"the session's tab closed", [&] { model().tabs().removeAt(*model().tabs().indexOf(sessionTab.get())); }},
  };
  for (const auto& [name, leave] : departures) {
    SCOPED_TRACE(name);
    // Whatever the departure before did, each one starts with the session's tab in the list,
    // shown, and with the keyboard up.
    if (!model().tabs().indexOf(sessionTab.get())) model().tabs().append(sessionTab);
    screen.updateActiveBrowserObject(sessionTab);
    screen.keyboardToolbarButtonPressed();
    ASSERT_TRUE(field.isFirstResponder());
    leave();
    EXPECT_FALSE(field.isFirstResponder());
  }
}

TEST_F(SessionControlsTest, TypingInTheCaptureFieldReachesTheFramebufferServer) {
  peers::RfbFixtureServer fixture(64, 64);
  auto& screen = openWithFramebufferSession("127.0.23.1", fixture);
  screen.keyboardToolbarButtonPressed();
  auto& field = captureField(screen);
  ASSERT_TRUE(field.isFirstResponder());
  // The field holds one space even when nothing has been typed, so that Backspace has a character
  // to delete and the deletion can be noticed.
  ASSERT_EQ(field.text(), " ");

  field.insertText("a");
  EXPECT_EQ(field.text(), " ") << "the sentinel comes back after each change";
  field.deleteBackward();
  // The latch covers the next text only: "c" goes out between Ctrl down and Ctrl up, and "d" goes
  // out plain.
  screen.specialKeyPressed(keyBarItem(screen, kKeyBarCtrl));
  field.insertText("c");
  field.insertText("d");
  field.insertText("\n");
  // Two events for "a", one for Backspace, four for Ctrl with "c", two for "d" and two for Return
  // make eleven.
  ASSERT_TRUE(receivedKeys(fixture, 11));
  // Backspace goes as a key press alone.
  EXPECT_EQ(fixture.keyEvents(), (Keys{{true, 'a'},
                                       {false, 'a'},
                                       {true, kBackspace},
                                       {true, kControlKey},
                                       {true, 'c'},
                                       {false, 'c'},
                                       {false, kControlKey},
                                       {true, 'd'},
                                       {false, 'd'},
                                       {true, 0xFF0D},
                                       {false, 0xFF0D}}));
}

TEST_F(SessionControlsTest, LatchedCtrlAltAndFnAreHeldTogetherAroundTheNextText) {
  peers::RfbFixtureServer fixture(64, 64);
  auto& screen = openWithFramebufferSession("127.0.23.2", fixture);
  screen.keyboardToolbarButtonPressed();
  // The modifiers go down in the order Ctrl, Alt and come up in reverse around "x". That one text
  // uses up every latch, so "y" is sent bare.
  for (const char* latch : {kKeyBarCtrl, kKeyBarAlt, kKeyBarFn}) screen.specialKeyPressed(keyBarItem(screen, latch));
  screen.keyboardToolbarButtonPressed();  // closing the keyboard keeps the latches
  screen.keyboardToolbarButtonPressed();
  auto& field = captureField(screen);
  field.insertText("x");
  field.insertText("y");
  ASSERT_TRUE(receivedKeys(fixture, 8));
  // Fn has no key of its own at the server.
  EXPECT_EQ(fixture.keyEvents(), (Keys{{true, kControlKey},
                                       {true, kAltKey},
                                       {true, 'x'},
                                       {false, 'x'},
                                       {false, kAltKey},
                                       {false, kControlKey},
                                       {true, 'y'},
                                       {false, 'y'}}));
}

TEST_F(SessionControlsTest, TheFramebufferServerRaisesAndLowersTheKeyboardAndThePictureMakesRoom) {
  peers::RfbFixtureServer fixture(64, 64);
  auto& screen = openWithFramebufferSession("127.0.23.7", fixture);
  auto& field = captureField(screen);
  auto& scroller = *flash->getScrollerView();
  // The server's "sk" raises the keyboard without a press of the button, and "hk" further down
  // lowers it.
  ASSERT_TRUE(shim->sendCommand("sk"));
  ASSERT_TRUE(runUntil([&] { return field.isFirstResponder(); }));
  // Only the bottom inset grows, by the keyboard's height, so the covered part of the picture can
  // be scrolled into view.
  EXPECT_EQ(scroller.contentInset(), (platform::EdgeInsets{0, 0, platform::Keyboard::shared().frame().height(), 0}));
  field.insertText("k");
  ASSERT_TRUE(receivedKeys(fixture, 2)) << "typing is captured once the keyboard is up";
  ASSERT_TRUE(shim->sendCommand("hk"));
  ASSERT_TRUE(runUntil([&] { return !field.isFirstResponder(); }));
  EXPECT_EQ(scroller.contentInset(), platform::EdgeInsets{});
}

TEST_F(SessionControlsTest, KeyBarItemsReachTheFramebufferServer) {
  peers::RfbFixtureServer fixture(64, 64);
  auto& screen = openWithFramebufferSession("127.0.23.3", fixture);
  struct Row {
    std::string title;
    int tag;
    Keys expected;
  };
  // The title has to match with its spaces: "  del  " sends Delete, while "del" sends nothing.
  const std::vector<Row> rows = {
      {"tab", 0, {{true, 0xFF09}, {false, 0xFF09}}},
      {" space ", 0, {{true, ' '}, {false, ' '}}},
      {"esc", 0, {{true, 0xFF1B}, {false, 0xFF1B}}},
      // This engine sends Delete and the arrows as a key press alone.
      {"  del  ", 0, {{true, 0xFFFF}}},
      {"del", 0, {}},
      {"←", 1, {{true, 0xFF51}}},
      {"↑", 2, {{true, 0xFF52}}},
      {"↓", 3, {{true, 0xFF54}}},
      {"→", 4, {{true, 0xFF53}}},
  };
  // How many keys the earlier rows accounted for. Each row compares only what came after them:
  // once "tab" has sent two, the space row starts at index 2.
  std::size_t seen = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.title);
    // A button made here stands for the bar's item, since only the title and tag are set for the
    // handler to go by.
    platform::Button item;
    item.setTitle(row.title);
    item.setTag(row.tag);
    screen.specialKeyPressed(item);
    // A row that sends nothing is checked by the next row's keys arriving alone.
    if (row.expected.empty()) continue;
    ASSERT_TRUE(receivedKeys(fixture, seen + row.expected.size()));
    auto keys = fixture.keyEvents();
    EXPECT_EQ(Keys(keys.begin() + static_cast<long>(seen), keys.end()), row.expected);
    seen = keys.size();
  }

  auto& field = captureField(screen);
  screen.keyboardToolbarButtonPressed();
  ASSERT_TRUE(field.isFirstResponder());
  // Done types nothing; it closes the keyboard raised just above.
  screen.specialKeyPressed(keyBarItem(screen, tandor::kKeyBarDone));
  EXPECT_FALSE(field.isFirstResponder());
}

TEST_F(SessionControlsTest, FramebufferGameKeysTypeTheirTitleOnThePressOnly) {
  peers::RfbFixtureServer fixture(64, 64);
  auto& screen = openWithFramebufferSession("127.0.23.4", fixture);
  platform::Button w, untitled;
  w.setTitle("w");
  // A button without a title has no character to type, so neither its press nor its release may
  // add to the list.
  screen.normalKeyPressed(untitled);
  screen.normalKeyPressedUp(untitled);
  screen.normalKeyPressed(w);
  screen.normalKeyPressedUp(w);
  // Two presses of "w" give four events, each press sending both down and up. Ending on a press
  // means that anything a release had sent would arrive before the last pair and spoil the
  // comparison.
  screen.normalKeyPressed(w);
  ASSERT_TRUE(receivedKeys(fixture, 4));
  EXPECT_EQ(fixture.keyEvents(), (Keys{{true, 'w'}, {false, 'w'}, {true, 'w'}, {false, 'w'}}));
}

TEST_F(SessionControlsTest, GameKeysSendActionKeysByTagByTrimmedTitleAndByFirstCharacter) {
  peers::RenderingServer server("127.0.23.5", 0);
  testsupport::useSessionPort(server.port());
  auto& screen = openWithRemoteSession(server);
  auto button = [](const std::string& title, int tag = 0) {
    auto b = std::make_shared<platform::Button>();
    b->setTitle(title);
    b->setTag(tag);
    return b;
  };
  // The titles "<" and "v" are not what is sent: tags 1 and 3 give 0xFF51 and 0xFF54. "  space \n"
  // matches once trimmed and gives 0x20, and "wasd" gives its first character, 'w'.
  auto left = button("<", 1), down = button("v", 3), space = button("  space \n"), named = button("wasd"),
       untitled = button("");
  screen.specialActionKeyPressed(*left);
  screen.specialActionKeyPressedUp(*left);
  screen.specialActionKeyPressed(*down);
  screen.specialActionKeyPressed(*space);
  screen.normalKeyPressed(*untitled);  // no character: nothing
  screen.normalKeyPressedUp(*untitled);
  screen.normalKeyPressed(*named);
  screen.normalKeyPressedUp(*named);
  // An action-key message has type 18 and two fields, 1 for down or 0 for up and then the key
  // code. Unlike the framebuffer engine's game keys, press and release are sent separately here.
  auto action = [](bool down, std::uint32_t code) { return peers::ReceivedMessage{18, {down ? 1u : 0u, code}, {}}; };
  const std::vector<peers::ReceivedMessage> expected = {action(true, 0xFF51), action(false, 0xFF51),
                                                        action(true, 0xFF54), action(true, 0x20),
                                                        action(true, 'w'),    action(false, 'w')};
  ASSERT_TRUE(runUntil([&] { return messagesOfType(server, 18).size() >= expected.size(); }));
  EXPECT_EQ(messagesOfType(server, 18), expected);
}

TEST_F(SessionControlsTest, EachPressOfTheMouseModeToggleReachesTheSession) {
  peers::RenderingServer server("127.0.23.6", 0);
  testsupport::useSessionPort(server.port());
  auto& screen = openWithRemoteSession(server);
  auto& toggle = *screen.chrome().mouseModeToggleButton;
  const platform::Rect frame = remote->frame();
  const platform::Point finger{frame.minX() + 100, frame.minY() + 100};
  // Where the server saw the button go down, once it has also seen it come up again.
  auto pressAt = [&](const std::function<void()>& gesture) -> std::optional<std::vector<std::uint32_t>> {
    // Pointer messages from earlier steps stay in the list, so the search starts after those
    // already there.
    const auto before = messagesOfType(server, 5).size();
    gesture();
    std::optional<std::vector<std::uint32_t>> at;
    runUntil([&] {
      auto all = messagesOfType(server, 5);
      // The first field is the button's state. The first message with 1 is the press, and a later
      // one with 0 must follow before the gesture counts as finished.
      auto down = std::find_if(all.begin() + static_cast<long>(before), all.end(),
                               [](const auto& m) { return m.fields.at(0) == 1; });
      if (down == all.end() || std::none_of(down, all.end(), [](const auto& m) { return m.fields.at(0) == 0; })) {
        return false;
      }
      // The fields after the state are kept as the position. On a timeout nothing is stored, and
      // the caller's assertion on the empty result reports it.
      at = std::vector<std::uint32_t>(down->fields.begin() + 1, down->fields.end());
      return true;
    });
    return at;
  };
  auto tap = [&] {
    window->touchBegan(1, finger);
    window->touchEnded(1);
  };
  // Starts at the same point as the tap and moves 40 points each way in two steps, so a press at
  // the starting point can be compared with the tap's.
  auto stroke = [&] {
    window->touchBegan(1, finger);
    window->touchMoved(1, {finger.x + 20, finger.y + 20});
    window->touchMoved(1, {finger.x + 40, finger.y + 40});
    window->touchEnded(1);
  };
  struct Step {
    int mode;
    const char* image;
    const char* notice;
    std::function<void()> gesture;
  };
  std::vector<std::optional<std::vector<std::uint32_t>>> pressed;
  // Each toggle moves on by one mode, from 0 to 1, 2 and back to 0, so the steps have to stay in
  // this order.
  for (const Step& step :
       {Step{1, "pointer.png", "Mouse mode active...", tap}, Step{2, "drag_hand.png", "Drag mode active...", stroke},
        Step{0, "finger.png", "Touch mode active...", tap}}) {
    SCOPED_TRACE(step.mode);
    controllers().onViews()->commands.execute(tandor::BrowserCommand::MouseModeToggle);
    EXPECT_EQ(toggle.tag(), step.mode);
    auto image = toggle.imageForState(platform::ControlStateNormal);
    EXPECT_EQ(image ? image->name() : "none", step.image);
    // Stops the test here, because the next line reads through the pointer.
    ASSERT_TRUE(screen.mouseModeNotice());
    EXPECT_EQ(screen.mouseModeNotice()->text(), step.notice);
    pressed.push_back(pressAt(step.gesture));
    ASSERT_TRUE(pressed.back());
  }
  // Mouse mode clicks where the pointer is, drag mode holds the button from the finger on,
  // touch mode clicks under the finger.
  EXPECT_NE(pressed[0], pressed[1]);
  // The stroke and the touch-mode tap begin at the same finger point, so both presses must land on
  // the same spot.
  EXPECT_EQ(pressed[2], pressed[1]);
  EXPECT_TRUE(runUntil([&] { return !screen.mouseModeNotice()->superview(); })) << "the notice fades away";

  // The notification moves the mode control only; touching the control tells the session.
  platform::NotificationCenter::defaultCenter().post("changeMouseMode", nullptr, {{"mode", platform::Value(2L)}});
  // The control now shows 2 while the session is still in mode 0, left by the last toggle. Only
  // the MouseMode command passes the control's choice on to it.
  EXPECT_EQ(screen.chrome().mouseModeButton->selectedSegmentIndex(), 2);
  EXPECT_EQ(remote->mouseMode(), 0);
  controllers().onViews()->commands.execute(tandor::BrowserCommand::MouseMode);
  EXPECT_EQ(remote->mouseMode(), 2);
}
TEST_F(SessionControlsTest, GameAndAppButtonsHideTogetherAndTheGameKeyboardFollowsItsToggle) {
  auto& screen = open();
  showInActiveTab(screen, std::make_shared<RecordingContentView>());
  const auto& c = screen.chrome();
  // The keyboard button and the mouse mode toggle belong to the chrome and not to the session
  // controls, so they are passed in to be counted with the rest.
  auto buttons = c.sessionControls.gameAndAppButtons(*c.keyboardButton, *c.mouseModeToggleButton);
  // Checked before the two tests of the whole list, since both all_of and none_of hold for an
  // empty one.
  ASSERT_EQ(buttons.size(), 9u);
  screen.hideCustomButtons();
  EXPECT_TRUE(std::all_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isHidden(); }));
  // The same call brings the buttons back, so it works as a toggle.
  screen.hideCustomButtons();
  EXPECT_TRUE(std::none_of(buttons.begin(), buttons.end(), [](auto* b) { return b->isHidden(); }));

  ASSERT_TRUE(c.gamingKeyboard->isHidden());
  screen.showFBGamesGamingKeyboard();
  EXPECT_FALSE(c.gamingKeyboard->isHidden());
  // The setting runs opposite to what one might expect: 0 while the game keyboard is shown and 1
  // once it is hidden.
  EXPECT_EQ(screen.browserSettingsController()->GAMINGKEYBOARD(), 0);
  screen.showFBGamesGamingKeyboard();
  EXPECT_TRUE(c.gamingKeyboard->isHidden());
  EXPECT_EQ(screen.browserSettingsController()->GAMINGKEYBOARD(), 1);
}

}  // namespace
}  // namespace browsertests
