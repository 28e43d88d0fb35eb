// The desktop window under SDL's offscreen video driver: mouse and keyboard events become
// touches, scrolls, typed text and answers, and closing the window is reported.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenWindow.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// SetUp and TearDown run around each test, so every test gets its own window and ScreenWindow,
// while Screen::main() and Application::shared() carry over from one test to the next.
class ScreenWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL reads the driver's name when its video starts, so this has to come before
    // ScreenWindow::open.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Screen::main().setSize({320, 480});
    Application::shared().setStatusBarHidden(true);
    window->setBackgroundColor(Color::white());
    window->makeKeyAndVisible();
    std::string error;
    // At scale 1.0 a 320 by 480 screen gives one window pixel per point, so the tests use the same
    // numbers for mouse positions and view frames.
    screen = ScreenWindow::open(1.0, error);
    // A fatal failure here keeps the test body from running, so the tests use the screen without
    // checking it for null.
    ASSERT_TRUE(screen) << error;
  }
  // The screen and the status bar are shared: later tests in this program expect the defaults.
  void TearDown() override {
    Screen::main().setSize({0, 0});
    Application::shared().setStatusBarHidden(false);
  }

  // SDL copies the event into its queue and nothing handles it until screen->step(). The assertion
  // returns from this helper only, so the calling test goes on after a failed push.
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    // SDL_Event is a union, so only the member that belongs to the type may be filled: the motion
    // and button fields share the same bytes.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      // The mask says that the left button is held during the move, which makes the move part of a
      // drag.
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
    }
    push(e);
  }
  void click(int x, int y) {
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    mouse(SDL_MOUSEBUTTONUP, x, y);
    screen->step();
  }

  // Built before SetUp runs and declared before the screen, so the ScreenWindow is destroyed
  // first.
  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 320, 480));
  std::unique_ptr<ScreenWindow> screen;
};

TEST_F(ScreenWindowTest, AClickOnAButtonFiresItsActionAndADragOffItDoesNot) {
  auto button = std::make_shared<Button>(ButtonType::RoundedRect, Rect(100, 100, 120, 44));
  button->setTitle("Go");
  int fired = 0;
  button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++fired; });
  window->addSubview(button);
  screen->step();
  EXPECT_EQ(screen->renderer().pixelAt(104, 104).red, 255);  // the window shows the screen

  click(150, 120);
  EXPECT_EQ(fired, 1);
  mouse(SDL_MOUSEBUTTONDOWN, 150, 120);
  // The button spans x 100 to 220 and y 100 to 144, so the press at 150, 120 is inside it and the
  // release at 300, 400 well outside.
  mouse(SDL_MOUSEMOTION, 300, 400);
  mouse(SDL_MOUSEBUTTONUP, 300, 400);
  screen->step();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ScreenWindowTest, ADragOrTheWheelOnAScrollViewMovesItsContent) {
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  scroll->setContentSize({320, 2000});
  window->addSubview(scroll);
  mouse(SDL_MOUSEBUTTONDOWN, 100, 300);
  // Five moves, from 280 down to 200, take the pointer 100 points above the press at 300. The
  // offset must be exactly 100, so none of the travel may be lost while the drag is being
  // recognised.
  for (int y = 280; y >= 200; y -= 20) mouse(SDL_MOUSEMOTION, 100, y);
  mouse(SDL_MOUSEBUTTONUP, 100, 200);
  screen->step();
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));

  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -2;  // two notches towards the user: further down the content
  wheel.wheel.preciseY = -2;
  // The wheel event brings its own pointer position, here a point over the scroll view.
  wheel.wheel.mouseX = 100;
  wheel.wheel.mouseY = 100;
  push(wheel);
  screen->step();
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 100 + 2 * WindowInput::kWheelStep}));
  // Dragging down past the top stops at the top.
  mouse(SDL_MOUSEBUTTONDOWN, 100, 10);
  // The pointer travels 460 points, which has to cover the offset of 100 + 2 * kWheelStep: the top
  // is reached only while kWheelStep is at most 180.
  mouse(SDL_MOUSEMOTION, 100, 470);
  mouse(SDL_MOUSEBUTTONUP, 100, 470);
  screen->step();
  EXPECT_EQ(scroll->contentOffset(), (Point{0, 0}));
}

TEST_F(ScreenWindowTest, ACtrlDragIsAPinchAboutThePressPoint) {
  auto view = std::make_shared<View>(Rect(0, 0, 320, 480));
  double scale = 0;
  Point centre;
  auto pinch = std::make_shared<PinchGestureRecognizer>([&](GestureRecognizer& g) {
    scale = static_cast<PinchGestureRecognizer&>(g).scale();
    // The centre is kept only while both fingers are down, so a call with fewer touches cannot
    // overwrite the value checked below.
    if (g.numberOfTouches() == 2) centre = g.locationInView(nullptr);
  });
  view->addGestureRecognizer(pinch);
  window->addSubview(view);
  // Mouse events have no field for modifier keys, so Ctrl is set in SDL's global state and must
  // stay set until step() has handled the queued events.
  SDL_SetModState(KMOD_CTRL);
  mouse(SDL_MOUSEBUTTONDOWN, 160, 240);
  mouse(SDL_MOUSEMOTION, 200, 240);  // the fingers spread from 40 to 80 points each side
  screen->step();
  SDL_SetModState(KMOD_NONE);
  // The distance between the fingers grows from 80 to 160 points, hence 2.0. They move equally far
  // to each side, at 80 and 240 in the end, so the centre stays at 160.
  EXPECT_NEAR(scale, 2.0, 0.01);
  EXPECT_EQ(centre, (Point{160, 240}));
  // Ctrl is already up here, yet the release must still end the pinch and leave the recogniser
  // ready for another.
  mouse(SDL_MOUSEBUTTONUP, 200, 240);
  screen->step();
  EXPECT_EQ(pinch->state(), GestureRecognizerState::Possible);
}

TEST_F(ScreenWindowTest, AClickOnATableRowOrAToolbarItemIsTheUsersChoice) {
  struct Rows : TableViewDataSource, TableViewDelegate {
    int tableViewNumberOfRowsInSection(TableView&, int) override { return 20; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, IndexPath) override {
      return std::make_shared<TableViewCell>();
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, IndexPath ip) override { selected = ip.row; }
    // -1 is no row, so a click that selects nothing cannot pass for row 0.
    int selected = -1;
  } rows;
  auto table = std::make_shared<TableView>(Rect(0, 0, 320, 436));
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  window->addSubview(table);
  int pressed = 0;
  auto toolbar = std::make_shared<Toolbar>(Rect(0, 436, 320, 44));
  // The flexible space takes up the free width and pushes Done to the right end, which is why 300
  // hits the item and 40 does not.
  toolbar->setItems({BarButtonItem::flexibleSpace(),
                     BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [&](BarButtonItem&) { ++pressed; })});
  window->addSubview(toolbar);
  screen->step();  // the first picture lays the table's rows out
  // With rows 44 points high, row 3 spans y 132 to 176, and the click lands at 152.
  click(100, 3 * 44 + 20);
  EXPECT_EQ(rows.selected, 3);
  click(300, 458);
  EXPECT_EQ(pressed, 1);
  click(40, 458);  // the flexible space presses nothing
  EXPECT_EQ(pressed, 1);
}

TEST_F(ScreenWindowTest, TypedTextAndBackspaceReachTheFieldThatWasClicked) {
  auto field = std::make_shared<TextField>(Rect(20, 40, 280, 32));
  window->addSubview(field);
  click(100, 50);
  ASSERT_TRUE(field->isFirstResponder());
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The é is two bytes in UTF-8. Backspace then has to take off just the final o and leave both
  // bytes in place.
  std::strcpy(text.text.text, "h\xC3\xA9llo");
  push(text);
  SDL_Event backspace{};
  backspace.type = SDL_KEYDOWN;
  backspace.key.keysym.sym = SDLK_BACKSPACE;
  push(backspace);
  screen->step();
  EXPECT_EQ(field->text(), "h\xC3\xA9ll");
  field->resignFirstResponder();
}

class ScreenWindowFieldTest : public ScreenWindowTest {
 protected:
  void SetUp() override {
    ScreenWindowTest::SetUp();
    field->setText("http://old.test/");
    window->addSubview(field);
  }
  void TearDown() override {
    // The field gives up the keyboard after each test, also when a check in the body has failed.
    field->resignFirstResponder();
    ScreenWindowTest::TearDown();
  }
  // Unlike the mouse helper, this one carries the modifiers in the event itself, so SDL's global
  // state is left alone.
  static void key(SDL_Keycode code, Uint16 modifiers = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = code;
    e.key.keysym.mod = modifiers;
    push(e);
  }
  static void text(const char* typed) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The event starts zeroed and the last byte is never written, so the text stays terminated;
    // longer text is cut.
    std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
    push(e);
  }

  std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect(20, 40, 280, 32));
};

TEST_F(ScreenWindowFieldTest, AClickSelectsTheWholeTextSoThatTypingReplacesIt) {
  click(100, 50);
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->selectedText(), "http://old.test/");
  text("new.test");
  screen->step();
  EXPECT_EQ(field->text(), "new.test");
}

TEST_F(ScreenWindowFieldTest, TheEditingKeysMoveTheCaretAndDeleteOnEitherSide) {
  click(100, 50);
  // The steps build on each other: each starts with the text and caret that the one before left,
  // so their order matters.
  struct Step {
    std::vector<SDL_Keycode> keys;
    const char* typed;
    const char* expected;
  };
  // From the selected "http://old.test/".
  for (const Step& step : {
           Step{{SDLK_END}, "x", "http://old.test/x"},
           Step{{SDLK_HOME, SDLK_DELETE}, "H", "Http://old.test/x"},
           Step{{SDLK_RIGHT, SDLK_RIGHT, SDLK_BACKSPACE}, "", "Htp://old.test/x"},
           Step{{SDLK_LEFT, SDLK_LEFT}, "\xC3\xA9", "\xC3\xA9Htp://old.test/x"},
           Step{{SDLK_LEFT, SDLK_DELETE}, "", "Htp://old.test/x"},
       }) {
    for (SDL_Keycode k : step.keys) key(k);
    if (*step.typed) text(step.typed);
    screen->step();
    EXPECT_EQ(field->text(), step.expected);
  }
}

TEST_F(ScreenWindowFieldTest, CtrlACtrlCAndCtrlVCopyAndPasteThroughTheDesktopsClipboard) {
  click(100, 50);
  // End drops the selection made by the click, so the copy proves that Ctrl-A selected the text
  // again.
  key(SDLK_END);
  key(SDLK_a, KMOD_LCTRL);
  key(SDLK_c, KMOD_LCTRL);
  screen->step();
  char* copied = SDL_GetClipboardText();
  EXPECT_STREQ(copied, "http://old.test/");
  // SDL hands over an allocated copy, which the caller must release with SDL_free.
  SDL_free(copied);
  SDL_SetClipboardText("pasted.test");
  // The text is still selected after the copy, so the paste replaces it instead of adding to it.
  key(SDLK_v, KMOD_LCTRL);
  screen->step();
  EXPECT_EQ(field->text(), "pasted.test");
  // Return ends the editing as the field's owner decides.
  int returned = 0;
  field->addTarget(ControlEventEditingDidEndOnExit, [&](Control&) { ++returned; });
  key(SDLK_RETURN);
  screen->step();
  EXPECT_EQ(returned, 1);
}

TEST_F(ScreenWindowTest, TheApplicationFollowsTheWindowsFocusAndMinimising) {
  Application& application = Application::shared();
  // The application is shared, so its state is set here and does not depend on the tests that ran
  // before.
  application.becomeActive();
  auto windowEvent = [&](SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = id;
    push(e);
    screen->step();
    return application.applicationState();
  };
  // A focus never had is not lost: without a window manager none is given.
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), ApplicationState::Active);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), ApplicationState::Active);
  // The same event as at the start now counts, because focus was gained in between.
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), ApplicationState::Inactive);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), ApplicationState::Active);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_MINIMIZED), ApplicationState::Background);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_RESTORED), ApplicationState::Active);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_HIDDEN), ApplicationState::Background);
  EXPECT_EQ(windowEvent(SDL_WINDOWEVENT_SHOWN), ApplicationState::Active);
}

TEST_F(ScreenWindowTest, AClickOnAnAlertsButtonAnswersItAndTouchesNothingBelow) {
  // Alerts left showing by another test could otherwise take the click.
  AlertView::clearShownAlerts();
  struct Answer : AlertViewDelegate {
    void alertViewClickedButtonAtIndex(AlertView&, int index) override { clicked = index; }
    int clicked = -2;
  } answer;
  auto below = std::make_shared<Button>(ButtonType::Custom, Rect(0, 0, 320, 480));
  int touched = 0;
  // Touch down is watched because it would betray even a press that leaks through without a
  // matching release.
  below->addTarget(ControlEventTouchDown, [&](Control&) { ++touched; });
  window->addSubview(below);
  auto alert = std::make_shared<AlertView>("Title", "", &answer, "Cancel", std::vector<std::string>{"OK"});
  alert->show();
  // Index 0 is Cancel and the other titles follow, so OK is 1, the index the delegate must
  // receive.
  Rect ok = alert->layoutInScreen(Screen::main().bounds()).buttons[1];
  click(static_cast<int>(ok.midX()), static_cast<int>(ok.midY()));
  EXPECT_EQ(answer.clicked, 1);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(touched, 0);
}

TEST_F(ScreenWindowTest, ClosingTheWindowIsReported) {
  for (Uint32 type : {Uint32{SDL_QUIT}, Uint32{SDL_WINDOWEVENT}}) {
    int closed = 0;
    screen->onClose = [&] { ++closed; };
    SDL_Event e{};
    e.type = type;
    // A quit event has no such field and is known by its type alone, so the value matters only in
    // the second pass.
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    push(e);
    screen->step();
    EXPECT_EQ(closed, 1);
  }
}

// The window is the screen: while it is open, views that draw at the screen's pixels (a video
// view) draw at the window's, not at more that would then be scaled down; closed, the screen's
// own scale is back.
TEST_F(ScreenWindowTest, WhileOpenTheMainScreenHasTheWindowsScale) {
  // The fixture's window is closed first, so that the 2 set next is the screen's own scale, the
  // one a new window must give back when it closes.
  screen.reset();
  Screen::main().setScale(2);
  std::string error;
  screen = ScreenWindow::open(1.0, error);
  ASSERT_TRUE(screen) << error;
  EXPECT_EQ(Screen::main().scale(), 1.0);
  screen.reset();
  EXPECT_EQ(Screen::main().scale(), 2.0);
}

TEST(ScreenWindowWithoutDisplayTest, OpeningSaysWhyInOneLineAndGivesNoWindow) {
  // With these variables gone, a desktop on which the tests run cannot lend SDL its display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* driver : {"", "no-such-display"}) {
    SCOPED_TRACE(driver);
    setenv("SDL_VIDEODRIVER", driver, 1);
    std::string error;
    EXPECT_FALSE(ScreenWindow::open(1.0, error));
    EXPECT_NE(error.find("no display"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace platform
