// What the settings rows do when touched: each stores its setting (synchronized, except private
// browsing) and in the matching property, and posts the notification the rest reacts to.
#include "browser/settings/BrowserSettingsController.h"

#include "browser/lists/SimpleTableViewController.h"
#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "platform/web/WebEngine.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

namespace {

using platform::localized;

// Serves the integer settings that are synchronized at once. Private browsing and the brightness,
// which is a double, write to the defaults themselves.
void store(const char* key, int value) {
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(key, value);
  defaults.synchronize();
}

}  // namespace

void BrowserSettingsController::selectViews(platform::SegmentedControl& control) {
  // The mode is stored before the post, so a listener that reads the defaults finds the new one.
  // No property of the controller is updated here.
  store(QuilmActiveMode, control.selectedSegmentIndex());
  platform::NotificationCenter::defaultCenter().post(kWebpagesViewChangedNotification, this);
}

void BrowserSettingsController::selectWifiStreamingQuality(platform::SegmentedControl& control) {
  // On a cellular connection this row acts as the mobile one: index 2 is stored as the mobile
  // quality, and the Wi-Fi property and default keep their values. The status is read at each
  // touch.
  if (platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN) {
    selectMobileStreamingQuality(control);
    return;
  }
  WIFI_STREAMING_QUALITY_ = control.selectedSegmentIndex();
  store(QuilmWifiStreamingQuality, WIFI_STREAMING_QUALITY_);
  platform::NotificationCenter::defaultCenter().post(kStreamingQualityChangedNotification, this);
}

void BrowserSettingsController::selectMobileStreamingQuality(platform::SegmentedControl& control) {
  // Also reached from selectWifiStreamingQuality on a cellular connection, so the control passed
  // in may be the Wi-Fi row's. Property and default are both set before listeners are told.
  MOBILE_STREAMING_QUALITY_ = control.selectedSegmentIndex();
  store(QuilmMobileStreamingQuality, MOBILE_STREAMING_QUALITY_);
  platform::NotificationCenter::defaultCenter().post(kStreamingQualityChangedNotification, this);
}

void BrowserSettingsController::selectVideoMode(platform::SegmentedControl& control) {
  int mode = control.selectedSegmentIndex();
  showModeInformation(mode);
  store(QuilmVideoMode, mode);
  // The video mode shares the notification of the two quality rows, so a listener cannot tell from
  // its name which of the three settings changed.
  platform::NotificationCenter::defaultCenter().post(kStreamingQualityChangedNotification, this);
}

// The segment index picks from both arrays, so titles and messages must stay in the segments'
// order: 0 video, 1 game, 2 web, 3 smooth.
void BrowserSettingsController::showModeInformation(int mode) {
  static constexpr const char* kTitles[] = {"Video Mode On", "Game Mode On", "Web Mode On", "Smooth Mode On"};
  static constexpr const char* kMessages[] = {
      "Optimized for smoother video. This is the default mode for general purpose use.",
      "Optimized for faster response in playing games.",
      "Optimized for general web browsing.",
      "This mode is optimized for smooth video watching if the network may be eratic. You may experience more "
      "latency when used for general browsing.",
  };
  // An index outside the four modes, such as -1, would read beyond the arrays; it shows no alert.
  // A new mode needs an entry in both arrays and a higher bound here.
  if (mode < 0 || mode > 3) return;
  showAlert(localized(kTitles[mode]), localized(kMessages[mode]), kSettingInformationAlertTag, {localized("Dismiss")});
}

void BrowserSettingsController::selectPort(platform::SegmentedControl& control) {
  PORTVALUE_ = control.selectedSegmentIndex();
  // Nothing is posted for the port, so a change reaches other code only when that code reads the
  // property or the default.
  store(QuilmPortValue, PORTVALUE_);
}

void BrowserSettingsController::selectPrivateBrowsing(platform::SegmentedControl& control) {
  PRIVATE_BROWSING_ = control.selectedSegmentIndex();
  platform::UserDefaults::standard().setInteger(QuilmPrivateBrowsing, PRIVATE_BROWSING_);
  // Segment 0 means on, so index 0 turns off-the-record mode on and any other index turns it off.
  // The engine is switched before the post, so listeners already find it in the new mode.
  platform::WebEngine::shared().setOffTheRecord(PRIVATE_BROWSING_ == 0);
  platform::NotificationCenter::defaultCenter().post(kPrivateBrowsingChangedNotification, this);
  // Only switching on is explained to the user. The alert has its own tag, unlike the other alerts
  // here, which share the information tag.
  if (PRIVATE_BROWSING_ == 0) {
    showAlert(localized("Private Browsing On"),
              localized("Your browsing data will be automatically cleared upon browser exit."),
              kPrivateBrowsingAlertTag, {localized("Dismiss")});
  }
}

void BrowserSettingsController::selectPopupBlocker(platform::SegmentedControl& control) {
  // The raw segment index is kept, and 0 is the value that blocks the session server's new
  // windows. No notification follows.
  popupBlocker_ = control.selectedSegmentIndex();
  store(QuilmPopupBlocker, popupBlocker_);
}

void BrowserSettingsController::adjustBrightness(platform::Slider& slider) {
  // The slider runs opposite to the stored value: a slider at 0.75 stores 0.25. Code that sets the
  // slider from the setting has to apply the same 1 - value.
  brightnessValue_ = 1 - slider.value();
  auto& defaults = platform::UserDefaults::standard();
  defaults.setDouble(QuilmBrightness, brightnessValue_);
  defaults.synchronize();
  // Brightness has no notification of its own; it shares this one with the gaming keyboard row.
  platform::NotificationCenter::defaultCenter().post(kWebpagesSelectedNotification, this);
}

void BrowserSettingsController::selectRotationLock(platform::SegmentedControl& control) {
  // Kept as the raw segment index, without a notification.
  ROTATION_LOCK_ = control.selectedSegmentIndex();
  store(QuilmRotationLock, ROTATION_LOCK_);
}

void BrowserSettingsController::fontSizeUp() {
  // This is a signed step, not a size. It is overwritten rather than added up, so two touches post
  // twice with 3 each time, and whoever applies it must keep the running size. Nothing goes to the
  // defaults.
  fontsize_ = 3.0f;
  platform::NotificationCenter::defaultCenter().post(kFontSizeChangedNotification, this);
}

void BrowserSettingsController::fontSizeDown() {
  // The same step downwards; the sign is all that tells the two buttons apart, since both post the
  // same notification.
  fontsize_ = -3.0f;
  platform::NotificationCenter::defaultCenter().post(kFontSizeChangedNotification, this);
}

void BrowserSettingsController::selectDataSaving(platform::SegmentedControl& control) {
  dataSaving_ = control.selectedSegmentIndex();
  // Segment 0 means on, as with private browsing. Only that choice shows the alert, while both
  // choices are stored and posted.
  if (dataSaving_ == 0) {
    showAlert(localized("Data Saving On"),
              localized("Images will not be downloaded in order to save bandwidth and speed up browsing performance."),
              kSettingInformationAlertTag, {localized("Dismiss")});
  }
  store(QuilmDataSaving, dataSaving_);
  platform::NotificationCenter::defaultCenter().post(kDataSavingChangedNotification, this);
}

void BrowserSettingsController::selectGamingKeyboard(platform::SegmentedControl& control) {
  GAMINGKEYBOARD_ = control.selectedSegmentIndex();
  store(QuilmGamingKeyboard, GAMINGKEYBOARD_);
  // Stored before the post, which is the one that the brightness slider sends as well, so
  // listeners have to look at both settings.
  platform::NotificationCenter::defaultCenter().post(kWebpagesSelectedNotification, this);
}

void BrowserSettingsController::selectFlashDetect(platform::SegmentedControl& control) {
  // Stored as the raw segment index and not announced.
  FLASH_AUTO_DETECT_ = control.selectedSegmentIndex();
  store(QuilmFlashDetect, FLASH_AUTO_DETECT_);
}

void BrowserSettingsController::selectPopup(platform::SegmentedControl& control) {
  // The index is inverted before it is kept: segment 0 stores 1 and segment 1 stores 0. Both
  // property and default hold the inverted value, so selecting the row's segment from it needs 1 -
  // value again.
  POPUPVALUE_ = 1 - control.selectedSegmentIndex();
  store(QuilmShowFlashPopup, POPUPVALUE_);
}

// The buttons that hand over to another screen only post their notification (the settings are
// shown modally, so there is no popover to dismiss first).
void BrowserSettingsController::userAgentChanged() {
  platform::NotificationCenter::defaultCenter().post(kUserAgentChangedNotification, this);
}
void BrowserSettingsController::timezoneChanged() {
  platform::NotificationCenter::defaultCenter().post(kTimezoneChangedNotification, this);
}
void BrowserSettingsController::printWebPage() {
  platform::NotificationCenter::defaultCenter().post(kPrintWebPageNotification, this);
}
void BrowserSettingsController::selectColor() {
  platform::NotificationCenter::defaultCenter().post(kSelectColorNotification, this);
}
void BrowserSettingsController::searchText() {
  platform::NotificationCenter::defaultCenter().post(kSearchTextNotification, this);
}
void BrowserSettingsController::selectLocation() {
  platform::NotificationCenter::defaultCenter().post(kSelectLocationNotification, this);
}
void BrowserSettingsController::shareLinkByMail() {
  platform::NotificationCenter::defaultCenter().post(kShareLinkByMailNotification, this);
}
void BrowserSettingsController::shareLinkByFacebook() {
  platform::NotificationCenter::defaultCenter().post(kPublishURLToFBNotification, this);
}

// The controller hands itself to the alert, and the tag is what tells one alert from another, so
// it is set before the alert shows. The callers here ignore the returned pointer.
std::shared_ptr<platform::AlertView> BrowserSettingsController::showAlert(const std::string& title,
                                                                          const std::string& message, int tag,
                                                                          const std::vector<std::string>& buttons) {
  auto alert = std::make_shared<platform::AlertView>(title, message, this, std::nullopt, buttons);
  alert->setTag(tag);
  alert->show();
  return alert;
}

// Lets code bring a row's control in line with a setting without storing it and posting its
// notification again. A null control is ignored.
void BrowserSettingsController::selectQuietly(platform::SegmentedControl* control, int index) {
  // setSelectedSegmentIndex sends no value-changed: the action stays attached and is not called.
  if (control) control->setSelectedSegmentIndex(index);
}

}  // namespace tandor
