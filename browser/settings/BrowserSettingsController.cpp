/*
 * Carries the settings screen through its life: it fills in first-run values, copies the stored
 * settings into members, builds the table and its lasting controls, and lets them go again. The
 * constructor and viewDidLoad() both write the defaults before reading them, so that a first run
 * sees real values. The row builders then draw on those members and controls. A rotation
 * recomputes the form's width and offset and reloads the table, which makes the builders place
 * their controls anew. On destruction the screen detaches itself from whatever might still call
 * it.
 */
#include "browser/settings/BrowserSettingsController.h"

#include <algorithm>

#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "session/input/InputDefaultsKeys.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

namespace {

// A stored value read as text and taken as a number; `fallback` when absent.
double storedNumber(const char* key, double fallback) {
  auto text = platform::UserDefaults::standard().stringForKey(key);
  if (!text) return fallback;
  try {
    // std::stod reads the number at the start of the text, so "0.7" gives 0.7. Text with no
    // number, or one too large for a double, throws and gives 0, not the fallback, which is kept
    // for a missing key.
    return std::stod(*text);
  } catch (const std::exception&) {
    return 0;
  }
}

// The fraction is cut off, not rounded: a stored "2.9" gives 2.
int storedInteger(const char* key, int fallback) { return static_cast<int>(storedNumber(key, fallback)); }

// The layout for the portrait and the landscape orientations.
constexpr float kLayoutMargin = 75;
// The offsets are subtracted from the x of the controls on the right: one at 230 lands at 230 - 70
// = 160 in portrait and at 230 + 80 = 310 in landscape.
constexpr float kPortraitOffset = 70;
constexpr float kLandscapeOffset = -80;
constexpr double kButtonLeftCap = 12;

}  // namespace

BrowserSettingsController::BrowserSettingsController() : ViewController("BrowserSettingsController") {
  writeFirstRunDefaults();
  readStoredSettings();
}

BrowserSettingsController::~BrowserSettingsController() {
  // The test, the mail composer and the table may outlive the screen if something else holds them.
  // They are stopped or detached while the members are still valid.
  if (networkTest_) networkTest_->abort();
  if (networkTestProgress_) networkTestProgress_->setDelegate(nullptr);
  if (mailComposer_) mailComposer_->setMailComposeDelegate(nullptr);
  // Alerts still on screen must not call back into a screen that is gone.
  for (const auto& alert : platform::AlertView::shownAlerts()) {
    // Alerts that belong to other delegates are left as they are.
    if (alert->delegate() == this) alert->setDelegate(nullptr);
  }
  if (tblView_) {
    tblView_->setDataSource(nullptr);
    tblView_->setDelegate(nullptr);
  }
}

void BrowserSettingsController::writeFirstRunDefaults() {
  auto& defaults = platform::UserDefaults::standard();
  // The engine key marks a completed first run: once it exists, nothing below is written again,
  // and the user's choices survive later starts.
  if (!defaults.objectForKey(QuilmFlashEngineV2)) {
    defaults.setInteger(QuilmFlashEngineV2, 3);
    defaults.setInteger(QuilmKinetic, 0);
    // A port stored before the engine key existed is kept; the other values are overwritten.
    if (!defaults.objectForKey(QuilmPortValue)) defaults.setInteger(QuilmPortValue, 1);
    defaults.setInteger(QuilmWifiStreamingQuality, 3);
    defaults.setInteger(QuilmMobileStreamingQuality, 2);
    defaults.setInteger(QuilmActiveMode, 0);
  }
}

void BrowserSettingsController::readStoredSettings() {
  ROTATION_LOCK_ = 1;
  // The fallbacks apply to keys that writeFirstRunDefaults() does not write, or that were removed
  // later. For this on/off setting, as for the others with "On" as their first segment, 1 means
  // "Off".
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

void BrowserSettingsController::loadView() {
  auto view = std::make_shared<platform::View>(platform::Screen::main().bounds());
  tblView_ = std::make_shared<platform::TableView>(view->bounds(), platform::TableViewStyle::Grouped);
  // The table fills the screen below the navigation bar, so that its last row can be reached.
  tblView_->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  tblView_->setRowHeight(kSettingsRowHeight);
  tblView_->setDataSource(this);
  tblView_->setDelegate(this);
  view->addSubview(tblView_);
  setView(view);
}

void BrowserSettingsController::viewDidLoad() {
  writeFirstRunDefaults();
  // Rows cannot be moved and show no editing marks, but stay selectable.
  tblView_->setEditing(true, true);
  tblView_->setAllowsSelectionDuringEditing(true);
  // Read a second time because values may have changed since construction, and the view can be
  // loaded again after an unload.
  readStoredSettings();
  makeLoadControls();
}

void BrowserSettingsController::makeLoadControls() {
  using platform::localized;
  // Rotation is never locked by this screen: its one segment shows "Off".
  segmentedRotationControl_ = std::make_shared<platform::SegmentedControl>(std::vector<std::string>{localized("Off")});
  segmentedPrivateControl_ =
      makeSegments({localized("On"), localized("Off")}, {}, &BrowserSettingsController::selectPrivateBrowsing);
  fontlabel_ = std::make_shared<platform::Label>(platform::Rect(10, 3, layoutWidth_ - 30, 36));
  slider_ = std::make_shared<platform::Slider>(platform::Rect(120, 3, layoutWidth_ - 120, 36));
  slider_->addTarget(platform::ControlEventValueChanged,
                     [this](platform::Control& control) { adjustBrightness(static_cast<platform::Slider&>(control)); });
  auto normal = platform::Image::named("action-normal-bw.png");
  auto pressed = platform::Image::named("action-pressed-bw.png");
  // A missing picture leaves the image null instead of failing, and the buttons are then given no
  // background.
  stretchableButtonImageNormal_ =
      normal ? normal->stretchableImageWithLeftCapWidthTopCapHeight(kButtonLeftCap, 0) : nullptr;
  stretchableButtonImagePressed_ =
      pressed ? pressed->stretchableImageWithLeftCapWidthTopCapHeight(kButtonLeftCap, 0) : nullptr;
}

// The cached cells go together with the controls inside them. After another load,
// makeLoadControls() makes the slider, the label and the private and rotation controls, and the
// row builders make the others when their member is empty.
void BrowserSettingsController::viewDidUnload() {
  slider_.reset();
  segmentedRotationControl_.reset();
  segmentedPrivateControl_.reset();
  segmentedBandwidthControl_.reset();
  segmentedGameKeyboardControl_.reset();
  segmentedGameJoystickControl_.reset();
  segmentedPortControl_.reset();
  segmentedViewControl_.reset();
  segmentedVideoMode_.reset();
  fontlabel_.reset();
  btnFontUp_.reset();
  btnFontDown_.reset();
  buttons_.clear();
  cells_.clear();
  tblView_.reset();
}

void BrowserSettingsController::willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation orientation,
                                                                         double) {
  layOutForOrientation(orientation);
}

void BrowserSettingsController::layOutForOrientation(platform::InterfaceOrientation orientation) {
  // The form is as wide as the screen in the device's hands, and never wider than the device's
  // own screen: a window larger than that keeps the form's width.
  auto bounds = platform::Screen::main().bounds(), device = platform::Screen::idiomBounds();
  float w = static_cast<float>(bounds.width()), h = static_cast<float>(bounds.height());
  float deviceW = static_cast<float>(device.width()), deviceH = static_cast<float>(device.height());
  bool portrait = orientation == platform::InterfaceOrientation::Portrait ||
                  orientation == platform::InterfaceOrientation::PortraitUpsideDown;
  // For a device of 320 by 480 with a window of 1200 by 900, portrait gives 320 and landscape
  // min(1200, 480) = 480, so the form is 245 or 405 wide. Taking the smaller or larger side works
  // whichever way round the bounds are reported.
  float across = portrait ? std::min({w, h, deviceW, deviceH}) : std::min(std::max(w, h), std::max(deviceW, deviceH));
  layoutWidth_ = across - kLayoutMargin;
  layoutOffset_ = portrait ? kPortraitOffset : kLandscapeOffset;
  // The reload comes after both values are set, since the row builders read them for their frames.
  // Before the view is loaded there is no table, and the values simply wait for the first build.
  if (tblView_) tblView_->reloadData();
}

void BrowserSettingsController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  // The rows are built once more when the turn is over, with the width and offset worked out
  // before it began.
  if (tblView_) tblView_->reloadData();
}

// A screen set explicitly comes first, then the one that presented the navigation controller, and
// last this screen itself, so the caller gets a usable reference in any case.
platform::ViewController& BrowserSettingsController::presentingScreen() {
  if (presentingScreen_) return *presentingScreen_;
  if (auto* navigation = navigationController(); navigation && navigation->presentingViewController()) {
    return *navigation->presentingViewController();
  }
  return *this;
}

}  // namespace tandor
