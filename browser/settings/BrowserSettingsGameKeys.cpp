// The game-controls row and its prompts, which map four keys (right, down, left, up) to each
// on-screen joystick.
#include "browser/settings/BrowserSettingsController.h"

#include <algorithm>

#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "session/input/GameControls.h"
#include "session/input/InputDefaultsKeys.h"

namespace tandor {

namespace {

using platform::localized;

// Segment indexes of the game-controls row; the chosen one is kept in GAMINGJOYSTICK_ and stored
// as the mode.
constexpr int kJoysticksAll = 0, kJoystickLeft = 1, kJoystickRight = 2, kJoysticksOff = 3;
// The prompt is made without a cancel title, so these indexes follow the order of its two button
// titles and must change together with them.
constexpr int kMapButton = 0, kArrowKeysButton = 1;
constexpr const char* kKeysMessage = "If you want Right=d, Down=s, Left=a , Up=w, then enter d,s,a,w";

// A key map is four names joined by "," (empty names included).
bool isKeyMap(const std::string& text) { return text == kArrowKeys || std::count(text.begin(), text.end(), ',') == 3; }

// Callers post kToggleJoystickNotification only after this returns, so whoever reacts to it finds
// the new map already stored.
void storeKeys(const char* key, const std::string& keys) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(key, keys);
  defaults.synchronize();
}

}  // namespace

// Opens the key prompt that fits the chosen segment, then stores the mode and posts without
// waiting for the user's answer. An accepted map is posted separately by
// processControlInputLeftControlButtonIndex. Off opens no prompt.
void BrowserSettingsController::selectGamingJoystick(platform::SegmentedControl& control) {
  GAMINGJOYSTICK_ = control.selectedSegmentIndex();
  if (GAMINGJOYSTICK_ == kJoysticksAll) {
    // Both sides share one text field style, so they are asked in turn: this tag makes the answer
    // to the left prompt open the right one.
    requestControlInputMessageTagnumLeftcontrol(localized("Map Left Game Keys"), localized(kKeysMessage),
                                                kLeftThenRightKeysAlertTag, true);
  } else if (GAMINGJOYSTICK_ == kJoystickLeft) {
    requestControlInputMessageTagnumLeftcontrol(localized("Map Left Game Keys"), localized(kKeysMessage),
                                                kLeftKeysAlertTag, true);
  } else if (GAMINGJOYSTICK_ == kJoystickRight) {
    requestControlInputMessageTagnumLeftcontrol(localized("Map Right Game Keys"), localized(kKeysMessage),
                                                kRightKeysAlertTag, false);
  }
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(QuilmJoystickControl, GAMINGJOYSTICK_);
  defaults.synchronize();
  platform::NotificationCenter::defaultCenter().post(kToggleJoystickNotification, this);
}

void BrowserSettingsController::requestControlInputMessageTagnumLeftcontrol(const std::string& title,
                                                                            const std::string& message, int tag,
                                                                            bool left) {
  // Both sides get their first map whichever one is asked for, so the post that follows in
  // selectGamingJoystick finds both keys present. A map that is already stored is kept.
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(kLeftJoystickKeysKey)) defaults.setString(kLeftJoystickKeysKey, kLetterKeys);
  if (!defaults.objectForKey(kRightJoystickKeysKey)) defaults.setString(kRightJoystickKeysKey, kArrowKeys);
  auto alert = std::make_shared<platform::AlertView>(
      title, message, this, std::nullopt, std::vector<std::string>{localized("Map"), localized("Use Arrow Keys")});
  alert->setTag(tag);
  // The style gives the alert its text field, so it has to be set before field 0 is filled.
  alert->setAlertViewStyle(platform::AlertViewStyle::PlainTextInput);
  // Starting from the stored map means that pressing Map without editing stores the same keys
  // again.
  alert->textFieldAtIndex(0)->setText(
      defaults.stringForKey(left ? kLeftJoystickKeysKey : kRightJoystickKeysKey).value_or(""));
  alert->show();
}

void BrowserSettingsController::processControlInputLeftControlButtonIndex(platform::AlertView& alert, bool left,
                                                                          int buttonIndex) {
  const char* key = left ? kLeftJoystickKeysKey : kRightJoystickKeysKey;
  auto& center = platform::NotificationCenter::defaultCenter();
  if (buttonIndex == kArrowKeysButton) {
    storeKeys(key, kArrowKeys);
    center.post(kToggleJoystickNotification, this);
  } else if (buttonIndex == kMapButton) {
    // Without a text field the text is empty, has no commas and is refused like any other
    // malformed map.
    std::string text = alert.textFieldAtIndex(0) ? alert.textFieldAtIndex(0)->text() : std::string();
    // "d,s,a,w" has three commas and is stored as typed; "d,s,a" has two, so the earlier map stays
    // and the error alert appears.
    if (isKeyMap(text)) {
      storeKeys(key, text);
      center.post(kToggleJoystickNotification, this);
    } else {
      selectQuietly(segmentedGameJoystickControl_.get(), kJoysticksOff);
      showAlert(localized("Key Mapping Error"), localized("Control key mappings should be of string form a,b,c,d"),
                kSettingRefusedAlertTag, {localized("Cancel")});
    }
  }
  // Runs after either button, and also after a refused left map. The right prompt carries a
  // different tag, so its own answer ends the chain.
  if (alert.tag() == kLeftThenRightKeysAlertTag) {
    requestControlInputMessageTagnumLeftcontrol(localized("Map Right Game Keys"), localized(kKeysMessage),
                                                kRightAfterLeftKeysAlertTag, false);
  }
}

// Read from the user defaults on each call, so no settings screen has to exist.
bool BrowserSettingsController::isLeftJoyStickVisible() {
  return platform::UserDefaults::standard().boolForKey(QuilmLeftJoyStick);
}

bool BrowserSettingsController::isRightJoyStickVisible() {
  return platform::UserDefaults::standard().boolForKey(QuilmRightJoyStick);
}

}  // namespace tandor
