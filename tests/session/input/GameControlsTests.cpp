// Game controls: the controls file, the sector table, the keys of a joystick's press, moves
// and lift, the buttons, and which joysticks the setting shows.
#include <gtest/gtest.h>

#include <cmath>

#include "common/CommonUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "session/input/GameControls.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/input/SessionKeys.h"
#include "tests/session/input/RecordingInputHost.h"
#include "tests/support/TempHome.h"

using namespace tandor;
using testsupport::actionKey;
using Messages = std::vector<peers::ReceivedMessage>;

namespace {

// These tests drive the game controls with made-up angles and touches and compare the key messages
// a recording host collects, in order. A push or touch goes from a control to `SessionKeys` and
// from there to `host`, so each test reads its result from `host.messages()`. That list is not
// emptied between steps: every later expectation repeats the earlier messages. The members are
// declared in the order they depend on each other, as `keys` refers to `host`, and `controls` to
// `keys` and the view. The remaining tests check the parser and the sector table without the
// fixture.
struct GameControlsFixture : ::testing::Test {
  testsupport::TempHome home;
  testsupport::RecordingInputHost host;
  SessionKeys keys{host};
  std::shared_ptr<platform::View> sessionView = std::make_shared<platform::View>(platform::Rect(0, 0, 1024, 768));
  GameControls controls{keys, *sessionView};

  // Both defaults are written before the controls are created, because the description here names
  // no keys and "0" is the setting that shows both joysticks. With x and y 0 and width 200 the
  // centre lies at (100, 100), which the touch test counts on.
  JoystickView& joystickWithKeys(const std::string& names) {
    platform::UserDefaults::standard().setString(kLeftJoystickKeysKey, names);
    platform::UserDefaults::standard().setString(QuilmJoystickControl, "0");
    controls.createGameControls(
        *GameControlsFile::parse("<c><control><type>joystick</type><x>0</x><y>0</y><width>200</width></control></c>"));
    return *controls.leftJoyStick();
  }
  // Calls the joystick's callback directly, without a touch. The callback takes radians, and both
  // speeds stay 0, so the angle alone picks the key. Angles grow clockwise on the screen: 90 is
  // down, -90 is up.
  void push(JoystickView& joystick, double degrees) {
    controls.joystickControlDidUpdateXspeedYspeedAngle(joystick, 0, 0, static_cast<float>(degrees * M_PI / 180));
  }
};

TEST(GameControlsFileTest, ReadsEachControlsChildTexts) {
  auto controls = GameControlsFile::parse(R"(<?xml version="1.0"?>
    <root>
      text outside a control is ignored
      <control kind="attributes are not read">
        <type>button</type><x>10.5</x><y>oops</y>
        <label>first<!-- split -->last</label>
        <event><keypress>e</keypress></event>
      </control>
      <control><type>joystick</type></control>
      <control><type>wheel</type></control>
    </root>)");
  ASSERT_TRUE(controls);
  ASSERT_EQ(controls->size(), 3u);
  const auto& button = (*controls)[0];
  EXPECT_EQ(button.type(), "button");
  EXPECT_FLOAT_EQ(button.number("x"), 10.5f);
  EXPECT_EQ(button.number("y"), 0);      // not a number
  EXPECT_EQ(button.number("width"), 0);  // missing
  // The comment splits the label into two pieces of text, and the later piece replaces the earlier
  // one.
  EXPECT_EQ(button.property("label"), "last");
  EXPECT_FALSE(button.property("kind"));
  EXPECT_FALSE(button.property("keypress")) << "what an event element holds is not read";
  // The control is never closed, so the whole text is refused; the part already read is not handed
  // out.
  EXPECT_FALSE(GameControlsFile::parse("<control><type>button</type>"));
}

// The control sits inside the innermost element, so the accepted case also shows that a control is
// found 40 levels down. The limit itself is not pinned, only that it lies between 40 and 50000.
TEST(GameControlsFileTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<a>";
    xml += "<control><type>button</type></control>";
    for (int i = 0; i < depth; ++i) xml += "</a>";
    return xml;
  };
  auto shallow = GameControlsFile::parse(nested(40));
  ASSERT_TRUE(shallow);
  EXPECT_EQ(shallow->size(), 1u);
  EXPECT_FALSE(GameControlsFile::parse(nested(50000)));
}

TEST(GameControlsFileTest, TheApplicationsFileDescribesTwoJoysticksAndNoButton) {
  auto controls = GameControlsFile::readResource();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].type(), "joystick");
  EXPECT_EQ(controls[1].type(), "joystick");
  EXPECT_EQ(controls[0].property("keypressrepeat"), "d,s,a,w");
  EXPECT_EQ(controls[1].property("keypressrepeat"), "right,down,left,up");
}

// A sector owns its upper bound but not its lower one: 45 is still the right sector and 45.01 the
// next, while -45 belongs to the upper sector and -44.99 to the right one. 180 and -180 are the
// same direction and must agree. The second number is the place in the key list, so 90 degrees
// gives 1, the "s" of "d,s,a,w".
TEST(GameControlsTest, SectorTableAtItsBounds) {
  struct Case {
    double degrees;
    JoystickSector sector;
  };
  const Case cases[] = {{0, {1, 0}},      {45, {1, 0}},  {45.01, {3, 1}}, {90, {3, 1}},   {135, {3, 1}},
                        {135.01, {5, 2}}, {180, {5, 2}}, {-180, {5, 2}},  {-135, {5, 2}}, {-134.99, {7, 3}},
                        {-90, {7, 3}},    {-45, {7, 3}}, {-44.99, {1, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(GameControls::sectorForDegrees(c.degrees), c.sector);
  }
}

TEST_F(GameControlsFixture, JoystickHoldsTheKeyOfItsSector) {
  auto& joystick = joystickWithKeys("d,s,a,w");
  controls.joystickControlBeganAngle(joystick, 0);  // pushed to the right
  push(joystick, 10);                               // same sector: nothing
  push(joystick, 90);                               // straight down
  controls.joystickControlEnded(joystick);
  EXPECT_EQ(host.messages(),
            (Messages{actionKey(true, 'd'), actionKey(false, 'd'), actionKey(true, 's'), actionKey(false, 's')}));
  // Sector 0 is none of the table's 1, 3, 5 and 7, so it stands for a joystick at rest.
  EXPECT_EQ(joystick.sector(), 0);
  EXPECT_EQ(joystick.keystroke1(), 0);
}

TEST_F(GameControlsFixture, NamedKeysAndAShortKeyList) {
  auto& joystick = joystickWithKeys("right,down");
  push(joystick, 0);
  push(joystick, 180);  // the left sector has no key: the right arrow is released, nothing pressed
  // Up is place 3, also past the end of the two keys. Nothing is held by now, so neither this push
  // nor the end may send a second release.
  push(joystick, -90);
  controls.joystickControlEnded(joystick);
  std::uint32_t right = CommonUtils::getKeyValue("right");
  // Were the name unknown and its value 0, the comparison below could pass without a real key.
  ASSERT_NE(right, 0u);
  EXPECT_EQ(host.messages(), (Messages{actionKey(true, right), actionKey(false, right)}));
}

TEST_F(GameControlsFixture, CancelledTouchReleasesLikeAnEndedOne) {
  auto& joystick = joystickWithKeys("d,s,a,w");
  auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 768));
  window->setHidden(false);
  window->addSubview(sessionView);
  // The touch goes through the window and the view to the joystick, unlike `push`.
  window->touchBegan(1, {190, 100});  // right of the centre (100, 100)
  window->touchCancelled(1);
  EXPECT_EQ(host.messages(), (Messages{actionKey(true, 'd'), actionKey(false, 'd')}));
  EXPECT_TRUE(joystick.knobImage().isHidden());
}

TEST_F(GameControlsFixture, JoystickWithoutWidthAndTheSettingThatShowsIt) {
  auto& defaults = platform::UserDefaults::standard();
  controls.createGameControls(
      *GameControlsFile::parse("<c><control><type>joystick</type><keypressrepeat>d,s,a,w</keypressrepeat></control>"
                               "<control><type>joystick</type><x>500</x><width>100</width></control></c>"));
  auto* left = controls.leftJoyStick();
  auto* right = controls.rightJoyStick();
  ASSERT_TRUE(left && right);
  // Without a width the joystick takes 192, and its radius is half of that.
  EXPECT_EQ(left->frame(), platform::Rect(0, 0, 192, 192));
  EXPECT_EQ(left->radius(), 96);
  EXPECT_EQ(left->controlsize(), 38);
  EXPECT_EQ(left->adjustmentforimage(), 28);
  EXPECT_EQ(defaults.stringForKey(kLeftJoystickKeysKey), "d,s,a,w");  // seeded from the file
  EXPECT_TRUE(left->isHidden() && right->isHidden());                 // no setting: both hidden

  struct Case {
    // Empty means the setting is removed, which after "3" must still hide both.
    std::optional<std::string> setting;
    bool leftShown, rightShown;
  };
  const Case cases[] = {
      {"0", true, true}, {"1", true, false}, {"2", false, true}, {"3", false, false}, {{}, false, false}};
  for (const auto& c : cases) {
    if (c.setting) {
      defaults.setString(QuilmJoystickControl, *c.setting);
    } else {
      defaults.removeObjectForKey(QuilmJoystickControl);
    }
    // The stored setting is applied on this notification, before `post` returns, as the checks
    // follow at once.
    platform::NotificationCenter::defaultCenter().post(kToggleJoystickNotification);
    EXPECT_EQ(!left->isHidden(), c.leftShown);
    EXPECT_EQ(!right->isHidden(), c.rightShown);
  }
  // The same notification makes an existing joystick read its keys again, without creating the
  // controls anew.
  defaults.setString(kRightJoystickKeysKey, "i,k,j,l");
  platform::NotificationCenter::defaultCenter().post(kToggleJoystickNotification);
  EXPECT_EQ(right->keystroke(), (std::vector<std::string>{"i", "k", "j", "l"}));
}

TEST_F(GameControlsFixture, ButtonsSendTheirKeyHeldOrAsOnePress) {
  controls.createGameControls(
      *GameControlsFile::parse("<c><control><type>button</type><x>10</x><y>10</y><width>50</width><height>40</height>"
                               "<keypressrepeat>space</keypressrepeat></control>"
                               "<control><type>button</type><x>100</x><y>10</y><width>50</width><height>40</height>"
                               "<label>Fire</label><keypress>f</keypress></control></c>"));
  ASSERT_EQ(controls.buttons().size(), 2u);
  auto& hold = *controls.buttons()[0];
  auto& press = *controls.buttons()[1];
  // A button without a label shows its key's name.
  EXPECT_EQ(hold.titleForState(platform::ControlStateNormal), "space");
  EXPECT_EQ(press.titleForState(platform::ControlStateNormal), "Fire");
  EXPECT_EQ(hold.frame(), platform::Rect(10, 10, 50, 40));

  auto window = std::make_shared<platform::Window>(platform::Rect(0, 0, 1024, 768));
  window->setHidden(false);
  window->addSubview(sessionView);
  // Inside the first button, which spans 10 to 60 across and 10 to 50 down. Its key goes down with
  // the touch, before any release.
  window->touchBegan(1, {20, 20});
  EXPECT_EQ(host.messages(), (Messages{actionKey(true, 0x20)}));
  window->touchMoved(1, {300, 300});
  window->touchEnded(1);  // released outside the button: still a key-up
  window->touchBegan(2, {110, 20});
  window->touchEnded(2);
  EXPECT_EQ(host.messages(),
            (Messages{actionKey(true, 0x20), actionKey(false, 0x20), actionKey(true, 'f'), actionKey(false, 'f')}));
}

}  // namespace
