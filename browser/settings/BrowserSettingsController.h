#pragma once
// The browser's settings screen as the rest of the browser reads it: the current value of every
// browser and session setting, read from the user defaults when the screen is made (after the
// first-run defaults of the session settings are written), so that the first read already
// holds the stored state. 0 means "On" for the private-browsing, detection, game-keyboard and
// data-saving values.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class BrowserSettingsController : public platform::ViewController {
 public:
  BrowserSettingsController();

  // Writes the session settings' first-run values that are missing.
  static void writeFirstRunDefaults();
  // Reads every stored value (absent keys give their defaults); rotation becomes unlocked.
  void readStoredSettings();

  float brightnessValue() const { return brightnessValue_; }
  void setBrightnessValue(float value) { brightnessValue_ = value; }
  int ROTATION_LOCK() const { return ROTATION_LOCK_; }
  void setROTATION_LOCK(int value) { ROTATION_LOCK_ = value; }
  int PRIVATE_BROWSING() const { return PRIVATE_BROWSING_; }
  void setPRIVATE_BROWSING(int value) { PRIVATE_BROWSING_ = value; }
  int FLASH_AUTO_DETECT() const { return FLASH_AUTO_DETECT_; }
  void setFLASH_AUTO_DETECT(int value) { FLASH_AUTO_DETECT_ = value; }
  int WIFI_STREAMING_QUALITY() const { return WIFI_STREAMING_QUALITY_; }
  int MOBILE_STREAMING_QUALITY() const { return MOBILE_STREAMING_QUALITY_; }
  int GAMINGKEYBOARD() const { return GAMINGKEYBOARD_; }
  void setGAMINGKEYBOARD(int value) { GAMINGKEYBOARD_ = value; }
  int PORTVALUE() const { return PORTVALUE_; }
  int POPUPVALUE() const { return POPUPVALUE_; }
  int GAMINGJOYSTICK() const { return GAMINGJOYSTICK_; }
  float fontsize() const { return fontsize_; }
  int popupBlocker() const { return popupBlocker_; }
  void setPopupBlocker(int value) { popupBlocker_ = value; }
  int dataSaving() const { return dataSaving_; }
  void setDataSaving(int value) { dataSaving_ = value; }

  const std::vector<std::string>& modeViewsData() const { return modeViewsData_; }
  void setModeViewsData(std::vector<std::string> names) { modeViewsData_ = std::move(names); }
  const std::shared_ptr<platform::View>& brightnessView() const { return brightnessView_; }
  void setBrightnessView(std::shared_ptr<platform::View> view) { brightnessView_ = std::move(view); }

 private:
  float brightnessValue_ = 0;
  int ROTATION_LOCK_ = 0;
  int PRIVATE_BROWSING_ = 1;
  int FLASH_AUTO_DETECT_ = 1;
  int WIFI_STREAMING_QUALITY_ = 0;
  int MOBILE_STREAMING_QUALITY_ = 0;
  int GAMINGKEYBOARD_ = 1;
  int PORTVALUE_ = 0;
  int POPUPVALUE_ = 1;
  int GAMINGJOYSTICK_ = 3;
  float fontsize_ = 0;
  int popupBlocker_ = 2;
  int dataSaving_ = 1;
  std::vector<std::string> modeViewsData_;
  std::shared_ptr<platform::View> brightnessView_;
};

}  // namespace tandor
