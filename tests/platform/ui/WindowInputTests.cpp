// The desktop's mouse and keys as the window delivers them (platform::WindowInput, which the
// tap helper uses too): popovers close on a press outside and on Escape, Escape leaves the
// shown screen by its own button, a right click is a held finger, and a resize lays the screen
// out again.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowInput.h"
#include "tests/support/TapAt.h"

namespace platform {
namespace {

struct DismissLog : PopoverControllerDelegate {
  bool allow = true;
  int dismissed = 0;
  bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
  void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

class WindowInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    button->addTarget(ControlEventTouchUpInside, [this](Control&) { ++buttonTaps; });
    root->view()->addSubview(button);
  }
  void TearDown() override {
    for (const auto& alert : AlertView::visibleAlerts()) alert->dismissWithClickedButtonIndex(-1, false);
    for (const auto& sheet : ActionSheet::shownSheets()) sheet->dismissWithClickedButtonIndex(-1, false);
  }

  // A popover of a 200 x 200 content with a button in it, shown from `button`.
  std::shared_ptr<PopoverController> showPopover() {
    content->setContentSizeForViewInPopover({200, 200});
    contentButton->addTarget(ControlEventTouchUpInside, [this](Control&) { ++contentTaps; });
    content->view()->addSubview(contentButton);
    auto popover = std::make_shared<PopoverController>(content);
    popover->setDelegate(&log);
    popover->presentFromRectInView(button->bounds(), button.get(), PopoverArrowDirectionAny, true);
    return popover;
  }

  // A right click on `button`, whose half-length hold opens a popover; the clock is moved on
  // to where the hold has opened it and the right click's own hold still runs.
  std::shared_ptr<PopoverController> popoverOpenedByARightClickHold(ManualClock& clock) {
    // Held by the recognizer, which outlives this call.
    auto popover = std::make_shared<std::shared_ptr<PopoverController>>();
    auto hold = std::make_shared<LongPressGestureRecognizer>([this, popover](GestureRecognizer& r) {
      if (r.state() == GestureRecognizerState::Began) *popover = showPopover();
    });
    hold->setMinimumPressDuration(WindowInput::kHoldSeconds / 2);
    button->addGestureRecognizer(hold);
    input.click(testsupport::drawnPoint(*button), MouseButton::Right);
    clock.advanceSeconds(WindowInput::kHoldSeconds * 0.75);
    return *popover;
  }

  std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 768, 1024));
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  std::shared_ptr<Button> button = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, 20, 100, 40));
  std::shared_ptr<ViewController> content = std::make_shared<ViewController>();
  std::shared_ptr<Button> contentButton = std::make_shared<Button>(ButtonType::RoundedRect, Rect(10, 10, 100, 40));
  WindowInput input{window.get()};
  DismissLog log;
  int buttonTaps = 0;
  int contentTaps = 0;
};

TEST_F(WindowInputTest, APressOutsideAPopoverClosesItWithoutReachingWhatIsUnder) {
  auto popover = showPopover();
  ASSERT_TRUE(testsupport::tapOn(*contentButton));
  EXPECT_EQ(contentTaps, 1);
  EXPECT_TRUE(popover->isPopoverVisible());

  // The anchor itself is outside: a second tap on it closes the popover and presses nothing.
  ASSERT_TRUE(testsupport::tapOn(*button));
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(log.dismissed, 1);
  EXPECT_EQ(buttonTaps, 0);
  EXPECT_EQ(contentButton->window(), nullptr);
  // Then the screen under it is usable again.
  ASSERT_TRUE(testsupport::tapOn(*button));
  EXPECT_EQ(buttonTaps, 1);
}

TEST_F(WindowInputTest, APopoverWhoseDelegateRefusesStaysButStillTakesThePress) {
  auto popover = showPopover();
  log.allow = false;
  testsupport::tapAt(*window, {700, 1000});
  input.keyDown("Escape");
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(log.dismissed, 0);
  EXPECT_EQ(buttonTaps, 0);
}

TEST_F(WindowInputTest, EscapeClosesAPopoverAndAnswersAlertsAndSheetsWithCancel) {
  auto popover = showPopover();
  input.keyDown("Escape");
  EXPECT_FALSE(popover->isPopoverVisible());
  EXPECT_EQ(log.dismissed, 1);

  auto alert = std::make_shared<AlertView>("Sure?", "", nullptr, "Cancel", std::vector<std::string>{"OK"});
  alert->show();
  input.keyDown("Escape");
  EXPECT_FALSE(alert->isVisible());

  auto sheet = std::make_shared<ActionSheet>("Page", nullptr, "Cancel", std::nullopt, std::vector<std::string>{"Save"});
  sheet->showInView(root->view().get());
  input.keyDown("Escape");
  EXPECT_FALSE(sheet->isVisible());
  // Nothing underneath heard the keys.
  EXPECT_EQ(buttonTaps, 0);
}

TEST_F(WindowInputTest, ReturnAnswersAnAlertWithItsDefaultButton) {
  struct Answer : AlertViewDelegate {
    int index = -2;
    void alertViewClickedButtonAtIndex(AlertView&, int i) override { index = i; }
  } answer;
  auto alert = std::make_shared<AlertView>("Sure?", "", &answer, "Cancel", std::vector<std::string>{"OK"});
  alert->show();
  input.keyDown("Enter");
  EXPECT_FALSE(alert->isVisible());
  EXPECT_EQ(answer.index, alert->firstOtherButtonIndex());
}

// A presented screen in a navigation stack, as the settings are shown.
struct Shown {
  std::shared_ptr<ViewController> first = std::make_shared<ViewController>();
  std::shared_ptr<ViewController> second = std::make_shared<ViewController>();
  std::shared_ptr<NavigationController> navigation = std::make_shared<NavigationController>(first);
};

TEST_F(WindowInputTest, EscapeGoesBackOneLevelThenPressesTheScreensCloseButton) {
  Shown shown;
  int closed = 0;
  shown.first->navigationItem().setRightBarButtonItem(
      BarButtonItem::withTitle("Close", BarButtonItemStyle::Bordered, [&](BarButtonItem&) {
        ++closed;
        root->dismissViewController(false);
      }));
  root->presentViewController(shown.navigation, false);
  shown.navigation->pushViewController(shown.second, false);

  input.keyDown("Escape");
  EXPECT_EQ(shown.navigation->topViewController(), shown.first.get());
  EXPECT_EQ(closed, 0);
  input.keyDown("Escape");
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  ASSERT_TRUE(testsupport::tapOn(*button));
  EXPECT_EQ(buttonTaps, 1);
}

// One Escape calls a field's edit off and leaves its screen; on the root screen, which has
// nothing to leave, the edit alone is called off.
TEST_F(WindowInputTest, EscapeInAFieldCallsTheEditOffAndLeavesTheScreenAtOnce) {
  Shown shown;
  int done = 0;
  shown.first->navigationItem().setLeftBarButtonItem(
      BarButtonItem::withSystemItem(BarButtonSystemItem::Done, [&](BarButtonItem&) { ++done; }));
  auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
  field->setText("http://example.com/");
  shown.first->view()->addSubview(field);
  root->presentViewController(shown.navigation, false);

  ASSERT_TRUE(testsupport::tapOn(*field));
  input.type("typed over");
  EXPECT_EQ(field->text(), "typed over");
  input.keyDown("Escape");
  EXPECT_EQ(field->text(), "http://example.com/");
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(done, 1);

  root->dismissViewController(false);
  auto address = std::make_shared<TextField>(Rect(20, 100, 300, 40));
  root->view()->addSubview(address);
  auto close = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, 200, 100, 40));
  close->setTitle("Close");
  int closed = 0;
  close->addTarget(ControlEventTouchUpInside, [&](Control&) { ++closed; });
  root->view()->addSubview(close);
  ASSERT_TRUE(testsupport::tapOn(*address));
  input.keyDown("Escape");
  EXPECT_FALSE(address->isFirstResponder());
  EXPECT_EQ(closed, 0);
  input.keyDown("Escape");
  EXPECT_EQ(closed, 1);
}

// A screen's own view that is its way out whatever its panels show, as a player's is.
class WayOutView : public View, public DesktopWayOut {
 public:
  WayOutView(Rect frame, std::function<void()> leave) : View(frame), leave_(std::move(leave)) {}
  void leaveScreen() override { leave_(); }

 private:
  std::function<void()> leave_;
};

// Whatever kind of control a screen draws for leaving, and wherever it was presented from, one
// Escape leaves the topmost screen by it and nothing under it hears the key.
TEST_F(WindowInputTest, EscapeLeavesTheTopmostScreenByTheWayOutItDraws) {
  struct Case {
    const char* name;
    bool presented;  // else the way out is drawn on the root screen (a player's Done)
    std::function<std::shared_ptr<View>(const std::function<void()>& leave)> wayOut;
  };
  auto ownButton = [](const char* title) {
    return [title](const std::function<void()>& leave) -> std::shared_ptr<View> {
      auto b = std::make_shared<Button>(ButtonType::Custom, Rect(20, 130, 170, 44));
      b->setTitle(title);
      b->addTarget(ControlEventTouchUpInside, [leave](Control&) { leave(); });
      auto panel = std::make_shared<View>(Rect(0, 0, 400, 200));  // the control may sit deeper down
      panel->addSubview(b);
      return panel;
    };
  };
  auto barItem = [](const std::function<void()>& leave) -> std::shared_ptr<View> {
    auto bar = std::make_shared<NavigationBar>(Rect(0, 0, 400, 44));
    auto item = std::make_shared<NavigationItem>();
    item->setRightBarButtonItem(
        BarButtonItem::withTitle("Close", BarButtonItemStyle::Bordered, [leave](BarButtonItem&) { leave(); }));
    bar->setItems({item});
    return bar;
  };
  // A player's view, its panels hidden with their Done button, which leaves nothing.
  auto playerView = [&](const std::function<void()>& leave) -> std::shared_ptr<View> {
    auto view = std::make_shared<WayOutView>(Rect(0, 0, 400, 300), leave);
    auto panels = ownButton("Done")([] {});
    panels->setHidden(true);
    view->addSubview(panels);
    return view;
  };
  const Case cases[] = {
      {"a prompt's Cancel button", true, ownButton("Cancel")},
      {"a list's Close bar item", true, barItem},
      {"a viewer's Done button", false, ownButton("Done")},
      {"a player's own view, its panels hidden", false, playerView},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int left = 0;
    // A prompt is presented by a screen of the root's, not by the root itself.
    auto presenter = std::make_shared<ViewController>();
    root->view()->addSubview(presenter->view());
    auto screen = std::make_shared<ViewController>();
    screen->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
    auto wayOut = c.wayOut([&] {
      ++left;
      if (c.presented) screen->dismissViewController(false);
    });
    auto field = std::make_shared<TextField>(Rect(20, 70, 300, 40));
    View& host = c.presented ? *screen->view() : *presenter->view();
    host.addSubview(wayOut);
    host.addSubview(field);
    if (c.presented) presenter->presentViewController(screen, false);
    ASSERT_TRUE(testsupport::tapOn(*field));

    input.keyDown("Escape");
    EXPECT_EQ(left, c.presented ? 1 : 0);  // the root screen's field keeps its first Escape
    if (!c.presented) input.keyDown("Escape");
    EXPECT_EQ(left, 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_EQ(buttonTaps, 0);
    presenter->view()->removeFromSuperview();
  }
}

// A form sheet is modal: the window under it is dimmed and takes neither touches nor keys; a
// popover under it is not dismissed by a click on the sheet; a new size keeps the sheet, of
// whatever size its presenter gave it, where it was relative to the middle.
TEST_F(WindowInputTest, AFormSheetDimsTheWindowAndKeepsItInertUntilItEnds) {
  auto underField = std::make_shared<TextField>(Rect(20, 300, 300, 40));
  root->view()->addSubview(underField);
  ASSERT_TRUE(testsupport::tapOn(*underField));
  auto popover = showPopover();
  auto sheet = std::make_shared<ViewController>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  auto sheetButton = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, 20, 100, 40));
  int sheetTaps = 0;
  sheetButton->addTarget(ControlEventTouchUpInside, [&](Control&) { ++sheetTaps; });
  sheet->view()->addSubview(sheetButton);
  content->presentViewController(sheet, false);
  ASSERT_TRUE(sheet->isPresentedAsSheet());
  View* container = sheet->view()->superview();
  container->setFrame(Rect((768 - 400) / 2.0, (1024 - 200) / 2.0 - 100, 400, 200));
  EXPECT_EQ(sheet->view()->frame().size, (Size{400, 200}));

  input.click(testsupport::drawnPoint(*button));
  input.type("x");
  EXPECT_EQ(buttonTaps, 0);
  EXPECT_EQ(underField->text(), "");
  EXPECT_TRUE(popover->isPopoverVisible());
  ASSERT_TRUE(testsupport::tapOn(*sheetButton));
  EXPECT_EQ(sheetTaps, 1);
  EXPECT_TRUE(popover->isPopoverVisible());

  struct Restore {
    ~Restore() {
      Screen::main().setSize({0, 0});
      Device::setOrientation(DeviceOrientation::Portrait);
    }
  } restore;
  input.resize({1200, 900});
  EXPECT_EQ(container->frame().size, (Size{400, 200}));
  EXPECT_DOUBLE_EQ(container->frame().midX(), 600);
  EXPECT_LT(container->frame().midY(), 450);  // still a little above the middle
  EXPECT_GT(container->frame().midY(), 300);

  sheet->dismissViewController(false);
  input.click(testsupport::drawnPoint(*contentButton));
  EXPECT_EQ(contentTaps, 1);
}

TEST_F(WindowInputTest, ARightClickIsAHoldAndWhatTheHoldOpensTakesTheScreen) {
  ManualClock clock;
  int held = 0;
  std::shared_ptr<ActionSheet> menu;
  auto hold = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& r) {
    if (r.state() != GestureRecognizerState::Began) return;
    ++held;
    menu = std::make_shared<ActionSheet>("Link", nullptr, "Cancel", std::nullopt, std::vector<std::string>{"Open"});
    menu->showInView(root->view().get());
  });
  button->addGestureRecognizer(hold);
  Point at = testsupport::drawnPoint(*button);

  input.click(at, MouseButton::Right);
  EXPECT_EQ(held, 0);  // the finger stays down after the button came up
  clock.advanceSeconds(WindowInput::kHoldSeconds);
  EXPECT_EQ(held, 1);
  ASSERT_TRUE(menu && menu->isVisible());
  // The finger under the menu was called off: the button was not tapped.
  EXPECT_EQ(buttonTaps, 0);
  input.keyDown("Escape");
  EXPECT_FALSE(menu->isVisible());
  // A left click afterwards is a plain tap again.
  input.click(at);
  EXPECT_EQ(buttonTaps, 1);
}

// The page's menu opens by a timer of its own, before the right click's hold ends. Answered by
// its key at once, it leaves the finger still down over what was held, and the end of the hold
// then tapped it (a link followed though its menu was called off).
TEST_F(WindowInputTest, AMenuAnsweredByAKeyWhileTheRightClickStillHoldsLeavesWhatWasHeldUntapped) {
  struct Case {
    const char* key;
    std::function<std::function<bool()>(View&)> showMenu;  // what is visible afterwards
  };
  const Case cases[] = {
      {"Escape",
       [](View& in) {
         auto sheet =
             std::make_shared<ActionSheet>("Link", nullptr, "Cancel", std::nullopt, std::vector<std::string>{"Open"});
         sheet->showInView(&in);
         return [sheet] { return sheet->isVisible(); };
       }},
      {"Enter",
       [](View&) {
         auto alert = std::make_shared<AlertView>("Sure?", "", nullptr, "Cancel", std::vector<std::string>{"OK"});
         alert->show();
         return [alert] { return alert->isVisible(); };
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ManualClock clock;
    Point at = testsupport::drawnPoint(*button);
    input.click(at, MouseButton::Right);
    clock.advanceSeconds(WindowInput::kHoldSeconds * 0.8);
    auto visible = c.showMenu(*root->view());
    input.keyDown(c.key);
    EXPECT_FALSE(visible());
    clock.advanceSeconds(WindowInput::kHoldSeconds);
    EXPECT_EQ(buttonTaps, 0);
    // The next click is a tap of its own.
    input.click(at);
    EXPECT_EQ(buttonTaps, 1);
    buttonTaps = 0;
  }
}

// The Back button's history opens after a one-second hold, before a right click's hold ends: a
// click into what opened is taken at once, not swallowed by the finger still held.
TEST_F(WindowInputTest, AClickWhileARightClickStillHoldsReachesWhatTheHoldOpened) {
  ManualClock clock;
  auto popover = popoverOpenedByARightClickHold(clock);
  ASSERT_TRUE(popover && popover->isPopoverVisible());
  input.click(testsupport::drawnPoint(*contentButton));
  EXPECT_EQ(contentTaps, 1);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(buttonTaps, 0);
}

// The time of a hold that a click ended early ends nothing later: a press made after it is the
// person's own until the button comes up (here away from the button, so it is no tap).
TEST_F(WindowInputTest, AHoldEndedByAClickLeavesTheNextPressAlone) {
  ManualClock clock;
  auto popover = popoverOpenedByARightClickHold(clock);
  ASSERT_TRUE(popover && popover->isPopoverVisible());

  Point on = testsupport::drawnPoint(*contentButton);
  input.press(on, MouseButton::Left);
  clock.advanceSeconds(WindowInput::kHoldSeconds);
  input.release({on.x + 300, on.y + 300}, MouseButton::Left);
  EXPECT_EQ(contentTaps, 0);
}

TEST_F(WindowInputTest, TheWheelOverAViewThatPansItselfIsATwoFingerDrag) {
  auto session = std::make_shared<View>(Rect(0, 100, 768, 800));
  root->view()->addSubview(session);
  std::vector<std::pair<int, Point>> pans;  // the most fingers and the translation, as each pan ended
  int fingers = 0;
  std::shared_ptr<PanGestureRecognizer> pan;
  pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& r) {
    fingers = std::max(fingers, r.numberOfTouches());
    if (r.state() == GestureRecognizerState::Ended) pans.emplace_back(fingers, pan->translationInView(session.get()));
  });
  session->addGestureRecognizer(pan);

  input.wheel({400, 500}, 0, 1);  // a notch away from the user: what is above, as a drag down
  ASSERT_EQ(pans.size(), 1u);
  EXPECT_EQ(pans[0].first, 2);
  EXPECT_EQ(pans[0].second, (Point{0, WindowInput::kWheelStep}));
  // Over a view that does not pan, the wheel does nothing.
  input.wheel(testsupport::drawnPoint(*button), 0, 1);
  EXPECT_EQ(pans.size(), 1u);
  EXPECT_EQ(buttonTaps, 0);
}

// The pointer moved with no button held reaches the nearest view under it that follows the
// pointer, at its own coordinates, through a control over it; nothing while an alert is up, and
// no touch reaches anything.
TEST_F(WindowInputTest, ThePointerMovedWithoutAButtonReachesTheViewUnderItThatFollowsIt) {
  struct Follower : View, DesktopPointerInput {
    using View::View;
    void pointerMoved(Point point) override { moves.push_back(point); }
    std::vector<Point> moves;
  };
  auto follower = std::make_shared<Follower>(Rect(0, 100, 768, 800));
  auto control = std::make_shared<Button>(ButtonType::RoundedRect, Rect(10, 10, 100, 40));
  follower->addSubview(control);
  root->view()->addSubview(follower);

  input.hover({400, 500});
  input.hover({30, 125});                         // over the control
  input.hover(testsupport::drawnPoint(*button));  // beside the follower
  EXPECT_EQ(follower->moves, (std::vector<Point>{{400, 400}, {30, 25}}));
  EXPECT_EQ(buttonTaps, 0);

  auto alert = std::make_shared<AlertView>("Sure?", "", nullptr, "Cancel", std::vector<std::string>{"OK"});
  alert->show();
  input.hover({400, 600});
  EXPECT_EQ(follower->moves.size(), 2u);
}

class LayoutLog : public ViewController {
 public:
  int layouts = 0;
  InterfaceOrientation last = InterfaceOrientation::Portrait;

 protected:
  void didRotateFromInterfaceOrientation(InterfaceOrientation) override {
    ++layouts;
    last = interfaceOrientation();
  }
};

TEST_F(WindowInputTest, AResizeIsANewScreenSizeAndLaysTheScreensOutAgain) {
  auto logged = std::make_shared<LayoutLog>();
  window->setRootViewController(logged);
  auto presented = std::make_shared<LayoutLog>();
  logged->presentViewController(presented, false);
  struct Restore {
    ~Restore() {
      Screen::main().setSize({0, 0});
      Device::setOrientation(DeviceOrientation::Portrait);
    }
  } restore;

  input.resize({700, 900});
  EXPECT_EQ(Screen::main().bounds().size, (Size{700, 900}));
  EXPECT_EQ(window->bounds().size, (Size{700, 900}));
  EXPECT_EQ(logged->view()->frame().size, (Size{700, 900}));
  EXPECT_EQ(presented->view()->frame().size, (Size{700, 900}));
  EXPECT_EQ(logged->layouts, 1);  // the same orientation, laid out again
  EXPECT_EQ(presented->layouts, 1);

  input.resize({1100, 800});
  EXPECT_TRUE(isLandscape(logged->last));
  EXPECT_TRUE(isLandscape(presented->last));
  EXPECT_EQ(logged->view()->frame().size, (Size{1100, 800}));

  // A form sheet keeps its size in the middle of the new bounds.
  auto sheet = std::make_shared<LayoutLog>();
  sheet->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
  presented->presentViewController(sheet, false);
  input.resize({1000, 700});
  Rect placed = sheet->view()->superview()->frame();
  EXPECT_EQ(placed.size, ViewController::kFormSheetSize);
  EXPECT_EQ(placed.midX(), 500);
  EXPECT_EQ(placed.midY(), 350);
  EXPECT_EQ(sheet->layouts, 1);
}

TEST_F(WindowInputTest, WithAHardwareKeyboardAFieldRaisesNoKeysButAKeyboardThatAsksDoes) {
  struct Restore {
    ~Restore() { Keyboard::shared().setHardwareKeyboardAttached(false); }
  } restore;
  Keyboard::shared().setHardwareKeyboardAttached(true);
  auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
  root->view()->addSubview(field);
  ASSERT_TRUE(testsupport::tapOn(*field));
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_TRUE(field->isFirstResponder());

  struct OwnKeys : View, KeyInput {
    bool canBecomeFirstResponder() const override { return true; }
    bool hasText() const override { return false; }
    void insertText(const std::string&) override {}
    void deleteBackward() override {}
    bool showsKeyboardBesideHardwareKeyboard() const override { return true; }
  };
  auto own = std::make_shared<OwnKeys>();
  root->view()->addSubview(own);
  ASSERT_TRUE(own->becomeFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_GT(Keyboard::shared().frame().height(), 0);
  own->resignFirstResponder();
  EXPECT_FALSE(Keyboard::shared().isVisible());
}

// Keys go only to a responder that the person sees: a field whose screen is hidden, taken out of
// the window, covered whole by another screen placed over it, or under a presented screen hears
// no typing, Return or arrow; Escape then leaves the screen on top rather than reaching the
// field. A view over the field's edge leaves it the keys.
TEST_F(WindowInputTest, KeysReachOnlyAResponderThePersonSees) {
  struct Case {
    const char* name;
    bool seen;
    // Puts the field's `host` out of sight; what the person sees then offers `close`, if anything.
    std::function<void(View& host, const std::shared_ptr<Button>& close)> hide;
  };
  auto coverWith = [this](Rect frame) {
    return [this, frame](View&, const std::shared_ptr<Button>& close) {
      auto cover = std::make_shared<View>(frame);
      cover->setBackgroundColor(Color::white());
      cover->addSubview(close);
      root->view()->addSubview(cover);
    };
  };
  auto present = [this](bool sheet) {
    return [this, sheet](View&, const std::shared_ptr<Button>& close) {
      auto screen = std::make_shared<ViewController>();
      if (sheet) screen->setModalPresentationStyle(ModalPresentationStyle::FormSheet);
      screen->view()->addSubview(close);
      root->presentViewController(screen, false);
    };
  };
  const Case cases[] = {
      {"its tab's view hidden", false,
       [this](View& host, const auto& close) {
         host.setHidden(true);
         root->view()->addSubview(close);
       }},
      {"its tab's view taken out", false,
       [this](View& host, const auto& close) {
         host.removeFromSuperview();
         root->view()->addSubview(close);
       }},
      {"a screen placed over the whole window", false, coverWith(Rect(0, 0, 768, 1024))},
      {"a full-screen screen presented", false, present(false)},
      {"a form sheet presented", false, present(true)},
      {"a panel over its edge", true, coverWith(Rect(0, 0, 768, 110))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root->dismissViewController(false);
    auto host = std::make_shared<View>(Rect(0, 0, 768, 1024));
    root->view()->addSubview(host);
    auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
    host->addSubview(field);
    ASSERT_TRUE(testsupport::tapOn(*field));
    input.type("a");
    auto close = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, 20, 100, 40));
    close->setTitle("Close");
    int closed = 0;
    close->addTarget(ControlEventTouchUpInside, [&](Control&) { ++closed; });
    c.hide(*host, close);
    ASSERT_TRUE(field->isFirstResponder());

    input.type("b");
    input.keyDown("ArrowLeft");
    input.type("c");
    EXPECT_EQ(field->text(), c.seen ? "acb" : "a");
    input.keyDown("Escape");
    EXPECT_EQ(closed, c.seen ? 0 : 1);  // a field seen calls its edit off first
    EXPECT_EQ(field->isFirstResponder(), !c.seen);
    field->resignFirstResponder();
    while (root->view()->subviews().size() > 1) root->view()->subviews().back()->removeFromSuperview();
  }
}

// A responder that raised the keyboard (a session's keys) and is no longer seen gives it up, so
// that neither keys nor key bar stay drawn over what the person now looks at.
TEST_F(WindowInputTest, AKeyboardWhoseResponderIsNoLongerSeenGoes) {
  struct OwnKeys : View, KeyInput {
    OwnKeys() : View(Rect()) { setHidden(true); }  // a view that only captures typing
    bool canBecomeFirstResponder() const override { return true; }
    bool hasText() const override { return false; }
    void insertText(const std::string& text) override { typed += text; }
    void deleteBackward() override {}
    bool showsKeyboardBesideHardwareKeyboard() const override { return true; }
    std::string typed;
  };
  auto session = std::make_shared<View>(Rect(0, 0, 768, 1024));
  root->view()->addSubview(session);
  auto keys = std::make_shared<OwnKeys>();
  session->addSubview(keys);
  ASSERT_TRUE(keys->becomeFirstResponder());
  input.dropUnseenKeyboard();
  input.type("a");
  EXPECT_TRUE(Keyboard::shared().isVisible());
  EXPECT_EQ(keys->typed, "a");

  session->removeFromSuperview();  // another tab is shown
  input.type("z");
  EXPECT_EQ(keys->typed, "a");
  input.dropUnseenKeyboard();
  EXPECT_FALSE(keys->isFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());
}

// The key bar that rises above the keyboard is drawn over the window: a click there reaches its
// key, not the window's button drawn under it.
TEST_F(WindowInputTest, AClickOnTheKeyBarReachesItsKeyNotWhatIsUnderIt) {
  struct Restore {
    ~Restore() { Keyboard::shared().setHardwareKeyboardAttached(false); }
  } restore;
  Keyboard::shared().setHardwareKeyboardAttached(true);
  auto under = std::make_shared<Button>(ButtonType::RoundedRect, Rect(0, 1024 - 44, 200, 44));
  int underTaps = 0;
  under->addTarget(ControlEventTouchUpInside, [&](Control&) { ++underTaps; });
  root->view()->addSubview(under);
  auto bar = std::make_shared<Toolbar>(Rect(0, 0, 768, 44));
  int keyTaps = 0;
  bar->setItems({BarButtonItem::withTitle("tab", BarButtonItemStyle::Bordered, [&](BarButtonItem&) { ++keyTaps; })});
  auto field = std::make_shared<TextField>(Rect(-1000, -1000, 10, 10));
  field->setInputAccessoryView(bar);
  root->view()->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(Keyboard::shared().isVisible());

  for (double x = 4; x < 200 && keyTaps == 0; x += 8) input.click({x, 1024 - 22});
  EXPECT_EQ(keyTaps, 1);
  EXPECT_EQ(underTaps, 0);
  field->resignFirstResponder();
  input.click({20, 1024 - 22});
  EXPECT_EQ(underTaps, 1);
}

// Text from the window is UTF-8: bytes that are not (a window system's Latin-1) are read as
// Latin-1, one character a byte.
TEST_F(WindowInputTest, TypedTextIsReadAsLatin1WhereItIsNotUtf8) {
  auto field = std::make_shared<TextField>(Rect(20, 100, 300, 40));
  root->view()->addSubview(field);
  ASSERT_TRUE(testsupport::tapOn(*field));
  input.type("caf\xC3\xA9 ");
  input.type("\xFC");
  input.type("\xE9t\xE9");
  EXPECT_EQ(field->text(), "caf\xC3\xA9 \xC3\xBC\xC3\xA9t\xC3\xA9");
}

}  // namespace
}  // namespace platform
