/*
 * Builds on-screen buttons and joysticks from control descriptions and turns touches on them into
 * key presses and releases sent through SessionKeys. Buttons carry their key value in the tag,
 * which their touch handlers pass on. Joysticks report angles to this object as their delegate; an
 * angle becomes a sector, the sector picks a name from the joystick's key list, and the key is
 * held until the sector changes or the touch ends. The held keys and current sector are stored in
 * the JoystickView itself, so the two joysticks work independently. User defaults supply the key
 * lists and decide which joysticks are visible.
 */
#include "session/input/GameControls.h"

#include <cmath>

#include "common/CommonUtils.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/input/SessionKeys.h"

namespace tandor {

using platform::UserDefaults;

GameControls::GameControls(SessionKeys& keys, platform::View& sessionView) : keys_(keys), sessionView_(sessionView) {
  toggleObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kToggleJoystickNotification, [this](const platform::Notification&) { toggleJoystick(); });
}

// The views are shared and may outlive this object, so they must not keep a delegate pointer to
// it.
GameControls::~GameControls() {
  for (auto* joystick : {leftJoyStick_.get(), rightJoyStick_.get()}) {
    if (joystick) joystick->setDelegate(nullptr);
  }
}

void GameControls::createGameControls() { createGameControls(GameControlsFile::readResource()); }

void GameControls::createGameControls(const std::vector<GameControlDescription>& controls) {
  for (const auto& control : controls) {
    if (control.type() == "button") {
      makeButton(control);
    } else if (control.type() == "joystick") {
      makeJoystick(control);
    }
  }
}

void GameControls::makeButton(const GameControlDescription& control) {
  auto button = std::make_shared<platform::Button>(
      platform::ButtonType::Custom,
      platform::Rect(control.number("x"), control.number("y"), control.number("width"), control.number("height")));
  button->setBackgroundColor(platform::Color::black());
  button->setAlpha(0.4);
  button->setTitleColor(platform::Color::white());
  auto label = control.property("label");
  if (auto repeat = control.property("keypressrepeat")) {
    button->setTag(static_cast<int>(CommonUtils::getKeyValue(*repeat)));
    button->addTarget(platform::ControlEventTouchDown,
                      [this](platform::Control& sender) { gameKeyDown(sender.tag()); });
    // Releases outside the button count as well; otherwise a finger sliding off would leave the
    // key down.
    button->addTarget(platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside,
                      [this](platform::Control& sender) { gameKeyUp(sender.tag()); });
    // Without a label the key's name serves as the title.
    button->setTitle(label.value_or(*repeat));
  }
  if (auto press = control.property("keypress")) {
    button->setTag(static_cast<int>(CommonUtils::getKeyValue(*press)));
    button->addTarget(platform::ControlEventTouchUpInside,
                      [this](platform::Control& sender) { gameKeyPress(sender.tag()); });
    button->setTitle(label.value_or(*press));
  }
  sessionView_.addSubview(button);
  buttons_.push_back(std::move(button));
}

void GameControls::makeJoystick(const GameControlDescription& control) {
  // The width is a diameter: 150 gives a radius of 75, and 0 falls back to the default.
  double radius = control.number("width") / 2;
  if (radius == 0) radius = kDefaultJoystickRadius;
  // The first joystick made is the left one; later ones go to the right.
  bool left = leftJoyStick_ == nullptr;
  const char* keysKey = left ? kLeftJoystickKeysKey : kRightJoystickKeysKey;
  auto& defaults = UserDefaults::standard();
  // The file's keys only seed the setting. A list already stored wins, so the user's choice
  // survives the next creation.
  if (!defaults.objectForKey(keysKey)) {
    defaults.setString(keysKey, control.property("keypressrepeat").value_or(""));
    defaults.synchronize();
  }
  auto joystick = std::make_shared<JoystickView>(platform::Rect(control.number("x"), control.number("y"), 0, 0),
                                                 static_cast<int>(radius), defaults.stringForKey(keysKey).value_or(""));
  joystick->setDelegate(this);
  sessionView_.addSubview(joystick);
  auto& slot = left ? leftJoyStick_ : rightJoyStick_;
  if (slot) {
    // A later joystick takes the right one's place; the one it replaces leaves the screen.
    slot->setDelegate(nullptr);
    slot->removeFromSuperview();
  }
  slot = std::move(joystick);
  // Gives the new joystick its visibility and its split key list at once, without waiting for a
  // notification.
  toggleJoystick();
}

void GameControls::toggleJoystick() {
  auto& defaults = UserDefaults::standard();
  auto setting = defaults.stringForKey(QuilmJoystickControl);
  // 0 shows both joysticks, 1 the left, 2 the right; other values, and a missing setting, show
  // neither.
  int mode = setting ? platform::text::intValue(*setting) : -1;
  bool showLeft = mode == 0 || mode == 1;
  bool showRight = mode == 0 || mode == 2;
  auto renew = [&defaults](JoystickView* joystick, bool shown, const char* keysKey) {
    if (!joystick) return;
    joystick->setHidden(!shown);
    // The stored list is separated by commas, and its order is that of keyIndex: right, down,
    // left, up.
    if (auto keys = defaults.stringForKey(keysKey)) joystick->setKeystroke(platform::text::split(*keys, ","));
  };
  renew(leftJoyStick_.get(), showLeft, kLeftJoystickKeysKey);
  renew(rightJoyStick_.get(), showRight, kRightJoystickKeysKey);
}

void GameControls::gameKeyDown(int tag) { keys_.sendActionKeyPressed(static_cast<std::uint32_t>(tag), true); }

void GameControls::gameKeyUp(int tag) { keys_.sendActionKeyPressed(static_cast<std::uint32_t>(tag), false); }

void GameControls::gameKeyPress(int tag) {
  gameKeyDown(tag);
  gameKeyUp(tag);
}

// Expects degrees from -180 to 180. Each upper bound belongs to its sector: 45 is right, just
// above it is down, and -45 is up. Left is what remains, on both sides of 180.
JoystickSector GameControls::sectorForDegrees(double a) {
  if (a > -45 && a <= 45) return {1, 0};
  if (a > 45 && a <= 135) return {3, 1};
  if (a > -135 && a <= -45) return {7, 3};
  return {5, 2};
}

// A first touch is handled like a movement, so the key goes down without the finger having to
// move.
void GameControls::joystickControlBeganAngle(JoystickView& joystick, float angle) {
  joystickControlDidUpdateXspeedYspeedAngle(joystick, 0, 0, angle);
}

void GameControls::joystickControlDidUpdateXspeedYspeedAngle(JoystickView& joystick, float, float, float angle) {
  // The angle arrives in radians: half of pi becomes 90 degrees, which is sector 3 and key index
  // 1.
  JoystickSector sector = sectorForDegrees(angle * 180.0 / M_PI);
  const auto& names = joystick.keystroke();
  // A key list shorter than four names leaves the missing sectors without a key.
  int key = sector.keyIndex < static_cast<int>(names.size())
                ? static_cast<int>(CommonUtils::getKeyValue(names[sector.keyIndex]))
                : 0;
  updateLastJoystickCommand(joystick, sector.sector, key, 0);
}

void GameControls::updateLastJoystickCommand(JoystickView& joystick, int newSector, int key1, int key2) {
  // Movement within a sector sends nothing, so the key stays held instead of being pressed again
  // with every update.
  if (newSector == joystick.sector()) return;
  // Old keys are released before new ones go down, so keys of two sectors are never held together
  // by one joystick.
  if (joystick.keystroke1() != 0) {
    gameKeyUp(joystick.keystroke1());
    joystick.setKeystroke1(0);
  }
  if (joystick.keystroke2() > 0) {
    gameKeyUp(joystick.keystroke2());
    joystick.setKeystroke2(0);
  }
  if (key1 > 0) {
    gameKeyDown(key1);
    // Remembering the pressed key lets the release match it even if the key list is renewed while
    // the finger is down.
    joystick.setKeystroke1(key1);
  }
  if (key2 > 0) {
    gameKeyDown(key2);
    joystick.setKeystroke2(key2);
  }
  joystick.setSector(newSector);
}

void GameControls::joystickControlEnded(JoystickView& joystick) {
  if (joystick.keystroke1() > 0) gameKeyUp(joystick.keystroke1());
  if (joystick.keystroke2() > 0) gameKeyUp(joystick.keystroke2());
  // No sector is numbered 0, so the next touch counts as a change even in the sector just left.
  joystick.setSector(0);
  joystick.setKeystroke1(0);
  joystick.setKeystroke2(0);
}

}  // namespace tandor
