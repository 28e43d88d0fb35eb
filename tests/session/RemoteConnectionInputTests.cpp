// The session view's input against the loopback rendering server: what the view makes with
// itself, the server's "sk" and "hk", and typing, tapping, the key toolbar and a joystick,
// as the server receives them.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInput.h"
#include "tests/session/SessionViewFixture.h"
#include "tests/support/SessionPort.h"

using namespace tandor;
using namespace sessiontest;

namespace {

// Builds an expected message without data, for comparing whole messages.
peers::ReceivedMessage message(std::uint8_t type, std::vector<std::uint32_t> fields) {
  return {type, std::move(fields), {}};
}
// A key message is type 4: 1 for down or 0 for up, then the keysym.
peers::ReceivedMessage key(bool down, std::uint32_t keysym) { return message(4, {down ? 1u : 0u, keysym}); }

// The server's input messages of its latest session (keys, pointer, action keys, touches).
std::vector<peers::ReceivedMessage> inputMessages(const peers::RenderingServer& server) {
  // Other messages of the session are dropped here, so the tests can wait for an exact count of
  // input messages and compare the whole list.
  auto messages = messagesWithoutPings(server);
  std::erase_if(messages, [](const peers::ReceivedMessage& m) {
    return m.type != 4 && m.type != 5 && m.type != 17 && m.type != 18 && m.type != 19;
  });
  return messages;
}

// Puts the session view in a shown window, which the tests need for touches and the wheel to enter
// as they do on the desktop.
class SessionInputTest : public SessionViewTest {
 protected:
  void connect(peers::RenderingServer& server) {
    makeView();
    window = std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 768));
    window->setHidden(false);
    window->addSubview(view);
    startAgainst(server);
    // The session's header must have arrived before a test sends input or plays a server command.
    ASSERT_TRUE(runUntil([&] { return !server.sessions().empty() && server.sessions()[0].header; }));
  }
  void TearDown() override {
    // A test may have let go of its view already, as the wheel test does. Otherwise the keyboard
    // is given up while view and window still exist.
    if (view) view->qmKeyboard().resignFirstResponder();
    window.reset();
    SessionViewTest::TearDown();
  }
  std::shared_ptr<platform::Window> window;
};

TEST_F(SessionInputTest, ViewIsMadeWithItsInput) {
  makeView();
  EXPECT_EQ(view->qmKeyboard().superview(), view.get());
  EXPECT_TRUE(view->qmKeyboard().isHidden());
  EXPECT_EQ(view->keyboardToolbar().items().size(), 7u);
  EXPECT_EQ(view->gestureRecognizers().size(), 4u);
  EXPECT_EQ(view->mouseMode(), kMouseModeTouch);
  ASSERT_TRUE(view->mouseView());
  EXPECT_EQ(view->mouseView()->alpha(), 0);
  EXPECT_TRUE(view->gameControls().leftJoyStick() && view->gameControls().rightJoyStick());
  EXPECT_TRUE(view->gameControls().buttons().empty()) << "no button covers the page";
  // Hidden until the user's joystick setting asks for them.
  EXPECT_TRUE(view->gameControls().leftJoyStick()->isHidden());
  EXPECT_TRUE(view->gameControls().rightJoyStick()->isHidden());
}

// Seven messages are expected: "a" and the newline send down and up, two each, deleting backward
// sends only a down, and the toolbar's key sends both again. The keys come from two sources, the
// keyboard view and its toolbar, and must arrive in the order they were made.
TEST_F(SessionInputTest, ServerRaisesAndLowersTheKeyboardAndTypingReachesIt) {
  peers::RenderingServer server("127.0.9.20", 0);
  testsupport::useSessionPort(server.port());
  connect(server);
  server.play(peers::ServerScript().command("sk"));
  ASSERT_TRUE(runUntil([&] { return view->qmKeyboard().isFirstResponder(); }));
  EXPECT_TRUE(platform::Keyboard::shared().isVisible());
  EXPECT_EQ(view->keyboardToolbar().superview(), view.get());
  EXPECT_GT(view->qmKeyboard().keyboardBounds().width(), 0);

  view->qmKeyboard().insertText("a\n");
  view->qmKeyboard().deleteBackward();
  view->keyboardToolbar().items()[2]->press();  // " esc "
  ASSERT_TRUE(runUntil([&] { return inputMessages(server).size() == 7; }));
  EXPECT_EQ(inputMessages(server),
            (std::vector<peers::ReceivedMessage>{key(true, 'a'), key(false, 'a'), key(true, 0xFF0D), key(false, 0xFF0D),
                                                 key(true, 0xFF08), key(true, 0xFF1B), key(false, 0xFF1B)}));

  server.play(peers::ServerScript().command("hk"));
  ASSERT_TRUE(runUntil([&] { return !view->qmKeyboard().isFirstResponder(); }));
  // Lowering the keyboard also takes the toolbar out of the session view, where raising it had put
  // it.
  EXPECT_EQ(view->keyboardToolbar().superview(), nullptr);
}

// The copy key arrives as "c" down and up alone. Waiting for two messages and comparing the full
// list shows that no modifier key comes before the letter.
TEST_F(SessionInputTest, ControlCombinationOfTheBrowserFaceIsThePlainLetter) {
  peers::RenderingServer server("127.0.9.21", 0);
  testsupport::useSessionPort(server.port());
  connect(server);
  view->keys().showKeyboard();
  view->keys().specialKeyPressed(kKeyTagCopy, "");
  ASSERT_TRUE(runUntil([&] { return inputMessages(server).size() == 2; }));
  EXPECT_EQ(inputMessages(server), (std::vector<peers::ReceivedMessage>{key(true, 'c'), key(false, 'c')}));
}

TEST_F(SessionInputTest, TapAndJoystickReachTheServer) {
  peers::RenderingServer server("127.0.9.22", 0);
  testsupport::useSessionPort(server.port());
  // The setting is stored before connect makes the view; without it the joysticks stay hidden and
  // the touch below would find none.
  platform::UserDefaults::standard().setString("QuilmJoystickControl", "1");
  connect(server);
  window->touchBegan(1, {10, 20});
  window->touchEnded(1);
  auto* joystick = view->gameControls().leftJoyStick();
  ASSERT_TRUE(joystick && !joystick->isHidden());
  // In the joystick's own coordinates this is x 187, y 96, so 91 points to the right of 96,
  // whatever the variable's name says. It is converted to window coordinates because the window
  // takes the touch.
  platform::Point centre = joystick->convertPointToView({96.0 * 2 - 5, 96}, nullptr);
  window->touchBegan(2, centre);  // right of the centre: "d"
  window->touchEnded(2);
  ASSERT_TRUE(runUntil([&] { return inputMessages(server).size() == 4; }));
  // The tap arrives as type 5, pressed and then released at one place, already in the server's
  // coordinates: 10, 20 in the window becomes 22, 57. The joystick sends type 18 with its letter,
  // down and up.
  EXPECT_EQ(inputMessages(server),
            (std::vector<peers::ReceivedMessage>{message(5, {1, 22, 57}), message(5, {0, 22, 57}),
                                                 message(18, {1, 'd'}), message(18, {0, 'd'})}));
}

TEST_F(SessionInputTest, RecognizersComeBackAfterTheCountdownOnlyOutsideMultiTouch) {
  peers::RenderingServer server("127.0.9.23", 0);
  testsupport::useSessionPort(server.port());
  // The command is part of the greeting, so it has to be set before the view connects.
  server.setGreeting(peers::ServerScript().command("rm"));
  makeView();
  startAgainst(server);
  ASSERT_TRUE(runUntil([&] { return view->hasCountDownTimer(); }));
  // True only if each recognizer is in the asked state, so a mixed set fails both for true and for
  // false.
  auto allEnabled = [&](bool enabled) {
    return std::all_of(view->gestureRecognizers().begin(), view->gestureRecognizers().end(),
                       [&](const auto& r) { return r->isEnabled() == enabled; });
  };
  EXPECT_TRUE(allEnabled(false));
  view->setMouseMode(kMouseModeMultiTouch);
  view->resetInterationTimer();
  EXPECT_TRUE(allEnabled(false)) << "multi-touch mode keeps them off";
  // Leaving multi-touch mode is enough to bring the recognizers back: the timer is not reset a
  // second time.
  view->setMouseMode(kMouseModeTouch);
  EXPECT_TRUE(allEnabled(true));
}

TEST_F(SessionInputTest, BrowserControlsReachTheServerThroughTheBrowserFace) {
  peers::RenderingServer server("127.0.10.2", 0);
  testsupport::useSessionPort(server.port());
  connect(server);
  // The calls go through the protocol's interface, as its users make them, and not through the
  // view's own type.
  RemoteBrowserProtocol& face = *view;
  face.sendKeyTyped("a");
  face.keyTyped("b");  // the keyboard view is not first responder: nothing
  face.tabKeyTyped();
  face.escKeyTyped();
  face.specialKeyTyped(2);
  face.flagsChanged(0x40000);  // modifier changes send nothing from this face
  face.sendActionKeyPressed(7, true);
  face.sendActionKeyPressed(7, false);
  // Nine messages from eight calls: "a", tab and escape give two each, the special key only a
  // down, and each action key call one. The two calls that send nothing are followed by calls that
  // do, so a stray message from them would show up inside this list.
  const std::vector<peers::ReceivedMessage> expected = {
      key(true, 0x61),    key(false, 0x61),  key(true, 0xFF09),   key(false, 0xFF09),  key(true, 0xFF1B),
      key(false, 0xFF1B), key(true, 0xFF52), message(18, {1, 7}), message(18, {0, 7}),
  };
  ASSERT_TRUE(runUntil([&] { return inputMessages(server).size() >= expected.size(); }));
  EXPECT_EQ(inputMessages(server), expected);

  face.setMouseMode(kMouseModeMultiTouch);
  EXPECT_EQ(view->mouseMode(), kMouseModeMultiTouch);
}

// The desktop's wheel, entering where the window's input enters, scrolls the remote page in
// every input mode: each notch as a pan of that many points would, with no fling after it and
// the pointer left where it is.
TEST_F(SessionInputTest, TheDesktopWheelScrollsTheRemotePageInEveryMode) {
  for (int mode : {kMouseModeTouch, kMouseModeMouse, kMouseModeDrag, kMouseModeMultiTouch}) {
    SCOPED_TRACE("mouse mode " + std::to_string(mode));
    peers::RenderingServer server("127.0.9.29", 0);
    testsupport::useSessionPort(server.port());
    connect(server);
    view->setMouseMode(mode);
    const double scale = view->scaleFactor();
    // The cast drops the fraction before the notches are counted: a product of 37.5 would make one
    // notch 37 and two notches 74, not 75.
    const auto step = static_cast<int>(platform::WindowInput::kWheelStep * scale);
    platform::WindowInput input(window.get());
    // One vertical notch gives a negative second number, while the two horizontal notches below
    // keep their sign. Each command is awaited before the next notch, so the count shows that one
    // wheel call makes one command.
    input.wheel({300, 300}, 0, 1);  // a notch away from the user: what is above
    ASSERT_TRUE(runUntil([&] { return commandsSent(server).size() == 1; })) << commandsSent(server).size();
    input.wheel({500, 200}, 2, 0);
    ASSERT_TRUE(runUntil([&] { return commandsSent(server).size() == 2; })) << commandsSent(server).size();
    EXPECT_EQ(commandsSent(server),
              (std::vector<std::string>{"sb0," + std::to_string(-step), "sb" + std::to_string(2 * step) + ",0"}));
    EXPECT_EQ(inputMessages(server), std::vector<peers::ReceivedMessage>{}) << "the wheel moved the pointer";
    // Each mode starts with a new view and window, and the old view is let go while its server
    // still runs.
    view.reset();
    window.reset();
  }
}

}  // namespace
