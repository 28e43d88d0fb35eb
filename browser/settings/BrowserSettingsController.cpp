#include "browser/settings/BrowserSettingsController.h"

#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "platform/foundation/UserDefaults.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

namespace {

// A stored value read as text and taken as a number; `fallback` when absent.
double storedNumber(const char* key, double fallback) {
  auto text = platform::UserDefaults::standard().stringForKey(key);
  if (!text) return fallback;
  try {
    return std::stod(*text);
  } catch (const std::exception&) {
    return 0;
  }
}

int storedInteger(const char* key, int fallback) { return static_cast<int>(storedNumber(key, fallback)); }

}  // namespace

BrowserSettingsController::BrowserSettingsController() {
  writeFirstRunDefaults();
  readStoredSettings();
}

void BrowserSettingsController::writeFirstRunDefaults() {
  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.objectForKey(QuilmFlashEngineV2)) {
    defaults.setInteger(QuilmFlashEngineV2, 3);
    defaults.setInteger(QuilmKinetic, 0);
    if (!defaults.objectForKey(QuilmPortValue)) defaults.setInteger(QuilmPortValue, 1);
    defaults.setInteger(QuilmWifiStreamingQuality, 3);
    defaults.setInteger(QuilmMobileStreamingQuality, 2);
    defaults.setInteger(QuilmActiveMode, 0);
  }
}

void BrowserSettingsController::readStoredSettings() {
  ROTATION_LOCK_ = 1;
  PRIVATE_BROWSING_ = storedInteger(QuilmPrivateBrowsing, 1);
  WIFI_STREAMING_QUALITY_ = storedInteger(QuilmWifiStreamingQuality, 0);
  MOBILE_STREAMING_QUALITY_ = storedInteger(QuilmMobileStreamingQuality, 0);
  brightnessValue_ = static_cast<float>(storedNumber(QuilmBrightness, 0.0));
  FLASH_AUTO_DETECT_ = storedInteger(QuilmFlashDetect, 1);
  GAMINGKEYBOARD_ = storedInteger(QuilmGamingKeyboard, 1);
  GAMINGJOYSTICK_ = storedInteger(QuilmJoystickControl, 3);
  PORTVALUE_ = storedInteger(QuilmPortValue, 0);
  POPUPVALUE_ = storedInteger(QuilmShowFlashPopup, 1);
  dataSaving_ = storedInteger(QuilmDataSaving, 1);
}

}  // namespace tandor
