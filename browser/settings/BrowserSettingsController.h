#pragma once
// The browser's settings screen: one table of five sections whose rows hold a segmented control,
// a slider or a full-width button; each control stores its setting in the user defaults and in
// the matching property here and posts the notification through which the browser screen, the
// root screen or the remote session reacts. It also runs the network diagnostic, clears cookies,
// history and cache, composes the support mail and maps game keys to the on-screen joysticks.
//
// The current values are read from the user defaults when the screen is made (after the
// first-run defaults of the session settings are written), so that the first read already
// holds the stored state. 0 means "On" for the private-browsing, detection, game-keyboard and
// data-saving values.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser/settings/SettingsNotifications.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "session/service/NetworkTest.h"
#include "session/service/TestConnectionDelegate.h"

namespace tandor {

// Alert tags of the settings screen.
inline constexpr int kClearDataAlertTag = 1;
inline constexpr int kDiagnosticResultsAlertTag = 2;
inline constexpr int kDiagnosticProgressAlertTag = 3;
inline constexpr int kPrivateBrowsingAlertTag = 100;
inline constexpr int kEngineChangeAlertTag = 500;
inline constexpr int kLocalAccessAlertTag = 600;
inline constexpr int kLeftKeysAlertTag = 700;
inline constexpr int kRightKeysAlertTag = 800;
inline constexpr int kLeftThenRightKeysAlertTag = 900;
inline constexpr int kRightAfterLeftKeysAlertTag = 1000;
inline constexpr int kSettingInformationAlertTag = 9999;
inline constexpr int kSettingRefusedAlertTag = 99999;
inline constexpr int kMailErrorAlertTag = 999999;

inline constexpr double kSettingsRowHeight = 45;
inline constexpr const char* kArrowKeys = "right,down,left,up";
inline constexpr const char* kLetterKeys = "d,s,a,w";

class BrowserSettingsController : public platform::ViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate,
                                  public platform::AlertViewDelegate,
                                  public platform::MailComposeViewControllerDelegate,
                                  public TestConnectionDelegate {
 public:
  // The kinds of clearing that wait for the user's confirmation.
  enum ClearKind { kClearCookies = 0, kClearHistory = 1, kClearCache = 2, kClearAll = 3 };

  BrowserSettingsController();
  ~BrowserSettingsController() override;

  // Writes the session settings' first-run values that are missing.
  static void writeFirstRunDefaults();
  // Reads every stored value (absent keys give their defaults); rotation becomes unlocked.
  void readStoredSettings();

  // The layout width W and offset X that place the rows' controls, shared by every instance.
  static float layoutWidth() { return layoutWidth_; }
  static float layoutOffset() { return layoutOffset_; }

  // The table.
  int numberOfSectionsInTableView(platform::TableView&) override;
  int tableViewNumberOfRowsInSection(platform::TableView&, int section) override;
  std::string tableViewTitleForHeaderInSection(platform::TableView&, int section) override;
  std::shared_ptr<platform::TableViewCell> tableViewCellForRowAtIndexPath(platform::TableView& table,
                                                                          platform::IndexPath indexPath) override;
  bool tableViewCanMoveRowAtIndexPath(platform::TableView&, platform::IndexPath) override { return false; }
  platform::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(platform::TableView&,
                                                                             platform::IndexPath) override {
    return platform::TableViewCellEditingStyle::None;
  }
  // Section 1's rows, one builder each, and three rows that no section shows.
  std::shared_ptr<platform::TableViewCell> cellForBandwithSettings(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForFlashMode(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForPortSettings(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForVantorEngine(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForLocalAccess(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForFlashDiagnostic(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForTimezone(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForGamingKeyboard(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForGamingJoystick(platform::TableView& table);
  std::shared_ptr<platform::TableViewCell> cellForFlashAutoDetect(platform::TableView& table);

  // Control actions (the sending control's selected segment or value).
  void selectViews(platform::SegmentedControl& control);
  void selectWifiStreamingQuality(platform::SegmentedControl& control);
  void selectMobileStreamingQuality(platform::SegmentedControl& control);
  void selectVideoMode(platform::SegmentedControl& control);
  void selectPort(platform::SegmentedControl& control);
  void selectFlashEngine(platform::SegmentedControl& control);
  void selectDirectAccess(platform::SegmentedControl& control);
  void selectPrivateBrowsing(platform::SegmentedControl& control);
  void selectPopupBlocker(platform::SegmentedControl& control);
  void adjustBrightness(platform::Slider& slider);
  void selectRotationLock(platform::SegmentedControl& control);
  void fontSizeUp();
  void fontSizeDown();
  void selectDataSaving(platform::SegmentedControl& control);
  void selectGamingKeyboard(platform::SegmentedControl& control);
  void selectGamingJoystick(platform::SegmentedControl& control);
  void selectFlashDetect(platform::SegmentedControl& control);
  void selectPopup(platform::SegmentedControl& control);

  // Button actions.
  void userAgentChanged();
  void timezoneChanged();
  void printWebPage();
  void selectColor();
  void searchText();
  void selectLocation();
  void shareLinkByMail();
  void shareLinkByFacebook();
  void deleteCookies();
  void deleteHistory();
  void clearCache();
  void clearAll();
  void runDiagnostic();
  void emailSupport();

  // After a confirmation.
  void confirmFlashEngineSelection();
  void confirmDirectAccess();
  void deleteWebPageData();

  // Game keys.
  void requestControlInputMessageTagnumLeftcontrol(const std::string& title, const std::string& message, int tag,
                                                   bool left);
  void processControlInputLeftControlButtonIndex(platform::AlertView& alert, bool left, int buttonIndex);
  static bool isLeftJoyStickVisible();
  static bool isRightJoyStickVisible();

  void alertViewClickedButtonAtIndex(platform::AlertView& alert, int buttonIndex) override;
  void testProgressPercentage(NetworkTest& test, double fraction) override;
  void testCompletedResultReason(NetworkTest& test, bool result, const std::string& reason) override;
  void mailComposeControllerDidFinishWithResult(platform::MailComposeViewController& controller,
                                                platform::MailComposeResult result,
                                                const std::optional<platform::MailError>& error) override;

  // The ports that stand for 80, 8081, 443 and 40124 in the diagnostic (tests use loopback ones).
  void setNetworkTestPorts(NetworkTest::Ports ports) { networkTestPorts_ = ports; }
  NetworkTest* networkTest() const { return networkTest_.get(); }
  const std::shared_ptr<platform::AlertView>& networkTestProgress() const { return networkTestProgress_; }
  // The screen that presents the support mail (the root screen); the settings' presenter when unset.
  void setPresentingScreen(platform::ViewController* screen) { presentingScreen_ = screen; }

  const std::shared_ptr<platform::TableView>& tblView() { return tblView_; }
  const std::shared_ptr<platform::SegmentedControl>& segmentedGameJoystickControl() const {
    return segmentedGameJoystickControl_;
  }
  int tempIndexSelected() const { return tempIndexSelected_; }

  float brightnessValue() const { return brightnessValue_; }
  void setBrightnessValue(float value) { brightnessValue_ = value; }
  int ROTATION_LOCK() const { return ROTATION_LOCK_; }
  int PRIVATE_BROWSING() const { return PRIVATE_BROWSING_; }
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

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

  // The rows' layout width and offset for `orientation`, and the table reloaded: on rotation,
  // and from the browser screen when it turns while this screen is not shown.
  void layOutForOrientation(platform::InterfaceOrientation orientation);

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void willRotateToInterfaceOrientationDuration(platform::InterfaceOrientation orientation, double) override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation) override;

 private:
  // The cell kept for a row that the table reuses (made on first request).
  std::shared_ptr<platform::TableViewCell> reusableCell(const std::string& identifier, const std::string& title);
  // A fresh cell for the rows built anew each time.
  static std::shared_ptr<platform::TableViewCell> freshCell(const std::string& title);
  // A plain segmented control whose value change calls `action`.
  std::shared_ptr<platform::SegmentedControl> makeSegments(
      const std::vector<std::string>& titles, platform::Rect frame,
      void (BrowserSettingsController::*action)(platform::SegmentedControl&));
  // The full-width button of a row, made once.
  std::shared_ptr<platform::Button> rowButton(const std::string& title, void (BrowserSettingsController::*action)());
  std::shared_ptr<platform::TableViewCell> buttonCell(const std::string& title,
                                                      void (BrowserSettingsController::*action)());
  // Moves `control` into `cell` from any previous cell.
  static void place(platform::TableViewCell& cell, const std::shared_ptr<platform::View>& control);
  std::shared_ptr<platform::TableViewCell> cellForViews();
  std::shared_ptr<platform::TableViewCell> cellForPrivateBrowsing();
  std::shared_ptr<platform::TableViewCell> cellForPopupBlocker();
  std::shared_ptr<platform::TableViewCell> cellForBrightness();
  std::shared_ptr<platform::TableViewCell> cellForRotationLock();
  std::shared_ptr<platform::TableViewCell> cellForFontSize();
  std::shared_ptr<platform::TableViewCell> cellForDataSaving();
  void makeLoadControls();
  // The table's sections in order: each one's title and the cell of each of its rows.
  struct Section;
  static const std::vector<Section>& sections();

  // Shows an alert with this screen as delegate.
  std::shared_ptr<platform::AlertView> showAlert(const std::string& title, const std::string& message, int tag,
                                                 const std::vector<std::string>& buttons);
  void askToClear(ClearKind kind, const std::string& title, const std::string& message);
  void showModeInformation(int mode);
  // Selects `index` on `control` without calling its action.
  static void selectQuietly(platform::SegmentedControl* control, int index);
  void endDiagnostic();
  platform::ViewController& presentingScreen();

  static inline float layoutWidth_ = 250.0f;
  static inline float layoutOffset_ = 70.0f;
  static inline int pendingClearKind_ = kClearCookies;

  float brightnessValue_ = 0;
  int ROTATION_LOCK_ = 0;
  int PRIVATE_BROWSING_ = 1;
  int FLASH_AUTO_DETECT_ = 1;
  int WIFI_STREAMING_QUALITY_ = 0;
  int MOBILE_STREAMING_QUALITY_ = 0;
  int GAMINGKEYBOARD_ = 1;
  int PORTVALUE_ = 0;
  int POPUPVALUE_ = 1;
  int tempIndexSelected_ = 0;
  int GAMINGJOYSTICK_ = 3;
  float fontsize_ = 0;
  int popupBlocker_ = 2;
  int dataSaving_ = 1;

  std::shared_ptr<platform::TableView> tblView_;
  std::shared_ptr<platform::Slider> slider_;
  std::shared_ptr<platform::SegmentedControl> segmentedRotationControl_, segmentedPrivateControl_;
  std::shared_ptr<platform::SegmentedControl> segmentedBandwidthControl_, segmentedGameKeyboardControl_,
      segmentedGameJoystickControl_, segmentedPortControl_, segmentedViewControl_, segmentedVideoMode_,
      segmentedFlashEngine_, segmentedDirectAccess_;
  std::shared_ptr<platform::Label> fontlabel_;
  std::shared_ptr<platform::Button> btnFontUp_, btnFontDown_;
  std::shared_ptr<platform::Image> btnImage_, btnImageFontDown_;
  std::shared_ptr<platform::Image> stretchableButtonImageNormal_, stretchableButtonImagePressed_;
  std::map<std::string, std::shared_ptr<platform::Button>> buttons_;
  std::map<std::string, std::shared_ptr<platform::TableViewCell>> cells_;
  std::vector<std::string> modeViewsData_;
  std::shared_ptr<platform::View> brightnessView_;

  std::unique_ptr<NetworkTest> networkTest_;
  std::shared_ptr<platform::AlertView> networkTestProgress_;
  NetworkTest::Ports networkTestPorts_ = NetworkTest::kSessionPorts;
  std::shared_ptr<platform::MailComposeViewController> mailComposer_;
  platform::ViewController* presentingScreen_ = nullptr;
};

}  // namespace tandor
