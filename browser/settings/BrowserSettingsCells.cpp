// The settings table: its sections, the rows' cells and the controls placed in them. Controls
// are made once and moved into whichever cell shows their row, except those of the rows built
// afresh each time (engine, local access, popup blocker, data saving), whose stored value may
// have changed elsewhere.
#include "browser/settings/BrowserSettingsController.h"

#include <algorithm>

#include "browser/settings/SettingsKeys.h"
#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Reachability.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

namespace {

using platform::localized;
using platform::Rect;

// The key is looked up before its number is read, so that a stored 0 counts as a value and the
// fallback stands in just for a missing key. storedOr(QuilmFlashEngineV2, 3) gives 3 when nothing
// is stored, but 0 when the first engine was chosen.
int storedOr(const char* key, int fallback) {
  auto& defaults = platform::UserDefaults::standard();
  return defaults.objectForKey(key) ? static_cast<int>(defaults.integerForKey(key)) : fallback;
}

// The titles keep the order of the list. A segment's index is what the screen stores and compares,
// so position carries the meaning, whatever language the text is in.
std::vector<std::string> localizedAll(std::initializer_list<const char*> titles) {
  std::vector<std::string> out;
  for (const char* title : titles) out.push_back(localized(title));
  return out;
}

}  // namespace

// A row is a plain function pointer that is handed the screen and the table when it is called. As
// nothing is captured, the same list can serve any instance of the screen.
struct BrowserSettingsController::Section {
  using Row = std::shared_ptr<platform::TableViewCell> (*)(BrowserSettingsController&, platform::TableView&);
  // Kept untranslated; tableViewTitleForHeaderInSection() passes it through localized() when the
  // table asks for it.
  const char* title;
  // Must not be empty: tableViewCellForRowAtIndexPath() clamps the row to 0..size - 1, and
  // std::clamp is undefined when its upper bound is below its lower one.
  std::vector<Row> rows;
};

// The settings table: the rows are counted, titled and built from this one list.
const std::vector<BrowserSettingsController::Section>& BrowserSettingsController::sections() {
  using Self = BrowserSettingsController;
  using Table = platform::TableView;
  // Built at the first call and shared from then on. The position of an entry is its section or
  // row number, so moving, adding or removing a line here changes the table without touching the
  // counting methods. For example, section 1 has seven rows, and its row 3 is the engine row.
  static const std::vector<Section> table = {
      {"Browser Views", {[](Self& s, Table&) { return s.cellForViews(); }}},
      {"Flash Advanced",
       {
           [](Self& s, Table& t) { return s.cellForBandwithSettings(t); },
           [](Self& s, Table& t) { return s.cellForFlashMode(t); },
           [](Self& s, Table& t) { return s.cellForPortSettings(t); },
           [](Self& s, Table& t) { return s.cellForVantorEngine(t); },
           [](Self& s, Table& t) { return s.cellForLocalAccess(t); },
           [](Self& s, Table& t) { return s.cellForFlashDiagnostic(t); },
           [](Self& s, Table& t) { return s.cellForTimezone(t); },
       }},
      {"Sharing", {[](Self& s, Table&) { return s.buttonCell("Mail Link to this Page", &Self::shareLinkByMail); }}},
      {"Privacy",
       {
           [](Self& s, Table&) { return s.buttonCell("Clear All", &Self::clearAll); },
           [](Self& s, Table&) { return s.buttonCell("Clear Cookies", &Self::deleteCookies); },
           [](Self& s, Table&) { return s.buttonCell("Clear History", &Self::deleteHistory); },
           [](Self& s, Table&) { return s.buttonCell("Clear Cache", &Self::clearCache); },
           [](Self& s, Table&) { return s.cellForPrivateBrowsing(); },
       }},
      {"Browser",
       {
           [](Self& s, Table&) { return s.cellForPopupBlocker(); },
           [](Self& s, Table&) { return s.cellForBrightness(); },
           [](Self& s, Table&) { return s.cellForRotationLock(); },
           [](Self& s, Table&) { return s.buttonCell("Customize Colors", &Self::selectColor); },
           [](Self& s, Table&) { return s.buttonCell("User Agent", &Self::userAgentChanged); },
           [](Self& s, Table&) { return s.cellForFontSize(); },
           [](Self& s, Table&) { return s.buttonCell("Print with AirPrint", &Self::printWebPage); },
           [](Self& s, Table&) { return s.buttonCell("Help & Support", &Self::emailSupport); },
           [](Self& s, Table&) { return s.cellForDataSaving(); },
       }},
  };
  return table;
}

int BrowserSettingsController::numberOfSectionsInTableView(platform::TableView&) {
  return static_cast<int>(sections().size());
}

int BrowserSettingsController::tableViewNumberOfRowsInSection(platform::TableView&, int section) {
  // The check comes before the cast to std::size_t, which would turn -1 into a huge index.
  if (section < 0 || section >= static_cast<int>(sections().size())) return 0;
  return static_cast<int>(sections()[static_cast<std::size_t>(section)].rows.size());
}

std::string BrowserSettingsController::tableViewTitleForHeaderInSection(platform::TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(sections().size())) return {};
  return localized(sections()[static_cast<std::size_t>(section)].title);
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::tableViewCellForRowAtIndexPath(
    platform::TableView& table, platform::IndexPath indexPath) {
  // A row outside the table gets the last row of its section, as the table never asks for one.
  const auto& all = sections();
  // Out-of-range sections are pulled to the nearest end: with five sections, 7 becomes 4 and -1
  // becomes 0.
  auto section = static_cast<std::size_t>(std::clamp(indexPath.section, 0, static_cast<int>(all.size()) - 1));
  const auto& rows = all[section].rows;
  // The row is clamped after the section, since its limit depends on which section was settled on.
  // In a section of nine rows, 12 becomes 8.
  auto row = static_cast<std::size_t>(std::clamp(indexPath.row, 0, static_cast<int>(rows.size()) - 1));
  return rows[row](*this, table);
}

// --- Building blocks ------------------------------------------------------------------------

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::reusableCell(const std::string& identifier,
                                                                                 const std::string& title) {
  // The lookup creates an empty entry for a new identifier and returns a reference to it, so the
  // cell made on the next line lands directly in cells_. Later calls with the same identifier get
  // that same cell back, with the control already in it. The identifier must therefore be unique
  // to its row, or two rows would fight over one cell.
  auto& cell = cells_[identifier];
  if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
  cell->textLabel()->setText(title);
  return cell;
}

// The cell has no identifier and is not entered in cells_, so a rebuilt row starts with no control
// left over from its previous build. The caller can add its new control directly, without place().
std::shared_ptr<platform::TableViewCell> BrowserSettingsController::freshCell(const std::string& title) {
  auto cell = std::make_shared<platform::TableViewCell>();
  cell->textLabel()->setText(title);
  return cell;
}

// Rows that keep their control pass an empty frame here and set the real one at each build,
// because it depends on the orientation. Rows that make a new control each time pass the finished
// frame.
std::shared_ptr<platform::SegmentedControl> BrowserSettingsController::makeSegments(
    const std::vector<std::string>& titles, Rect frame,
    void (BrowserSettingsController::*action)(platform::SegmentedControl&)) {
  auto control = std::make_shared<platform::SegmentedControl>(titles, frame);
  // The downcast holds because this handler is attached to nothing but the segmented control made
  // above. The lambda keeps a plain pointer to the screen and does not keep it alive.
  control->addTarget(platform::ControlEventValueChanged, [this, action](platform::Control& sender) {
    (this->*action)(static_cast<platform::SegmentedControl&>(sender));
  });
  return control;
}

// The untranslated title is the key in buttons_. The action is bound when the button is first
// made, so a later call with the same title and another action would still get the first one. Give
// each button row its own title.
std::shared_ptr<platform::Button> BrowserSettingsController::rowButton(const std::string& title,
                                                                       void (BrowserSettingsController::*action)()) {
  auto& button = buttons_[title];
  if (!button) {
    button = std::make_shared<platform::Button>(platform::ButtonType::Custom);
    // The two background images come from makeLoadControls(), which has to run before the first
    // button is made, since a cached button does not pick up images set later.
    button->setBackgroundImage(stretchableButtonImageNormal_, platform::ControlStateNormal);
    button->setBackgroundImage(stretchableButtonImagePressed_, platform::ControlStateHighlighted);
    button->setTitle(localized(title));
    button->addTarget(platform::ControlEventTouchUpInside, [this, action](platform::Control&) { (this->*action)(); });
  }
  // Set at each call, outside the creation block, because layoutWidth_ changes with the
  // orientation while the button is kept. On a screen 320 wide in portrait the width is 320 - 75 =
  // 245, so the button spans x 10 to 255.
  button->setFrame(Rect(10, 3, layoutWidth_, 36));
  return button;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::buttonCell(
    const std::string& title, void (BrowserSettingsController::*action)()) {
  // The label stays blank because the button carries the title. The title still serves as the
  // cell's identifier, so cell and button are found under the same key.
  auto cell = reusableCell(title, "");
  place(*cell, rowButton(title, action));
  return cell;
}

// A control already in this cell is left alone, so reloading the table does not take it out and
// put it back. One that sits in another cell leaves that cell first. Other subviews stay in place,
// which lets the font row put three controls in one cell.
void BrowserSettingsController::place(platform::TableViewCell& cell, const std::shared_ptr<platform::View>& control) {
  if (control->superview() != &cell) {
    control->removeFromSuperview();
    cell.addSubview(control);
  }
}

// --- Rows -----------------------------------------------------------------------------------

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForViews() {
  // The browser screen names the modes at its set-up, which may follow the first build.
  if (!segmentedViewControl_ || segmentedViewControl_->numberOfSegments() != static_cast<int>(modeViewsData_.size())) {
    // The old control has to leave its cell here, since place() only moves the control it is given
    // and the new one would end up on top of the old. If the first build finds no names, it makes
    // zero segments; when three names arrive, 0 differs from 3 and the control is made anew.
    if (segmentedViewControl_) segmentedViewControl_->removeFromSuperview();
    segmentedViewControl_ = makeSegments(modeViewsData_, {}, &BrowserSettingsController::selectViews);
  }
  segmentedViewControl_->setFrame(Rect(10, 5, layoutWidth_, 36));
  // With no stored mode the first view is shown, the same value that writeFirstRunDefaults()
  // stores.
  segmentedViewControl_->setSelectedSegmentIndex(storedOr(QuilmActiveMode, 0));
  auto cell = reusableCell("Views", "");
  place(*cell, segmentedViewControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForBandwithSettings(platform::TableView&) {
  if (!segmentedBandwidthControl_) {
    segmentedBandwidthControl_ =
        makeSegments({"1", "2", "3", "4", "5", "6"}, {}, &BrowserSettingsController::selectWifiStreamingQuality);
  }
  segmentedBandwidthControl_->setFrame(Rect(190 - layoutOffset_, 8, 180, 30));
  // Asked at each build, so the row follows the connection in use when the table is loaded.
  // Anything but a cellular connection, including none at all, shows the Wi-Fi quality.
  bool cellular = platform::Reachability::currentStatus() == platform::NetworkStatus::ReachableViaWWAN;
  // The qualities are segment indexes counted from 0, one below the label: the first-run values 3
  // for Wi-Fi and 2 for cellular show as "4" and "3".
  segmentedBandwidthControl_->setSelectedSegmentIndex(cellular ? MOBILE_STREAMING_QUALITY_ : WIFI_STREAMING_QUALITY_);
  auto cell = reusableCell("Bandwidth", localized("Bandwidth"));
  place(*cell, segmentedBandwidthControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForFlashMode(platform::TableView&) {
  auto& defaults = platform::UserDefaults::standard();
  if (!segmentedVideoMode_) {
    segmentedVideoMode_ =
        makeSegments(localizedAll({"Video", "Game", "Web", "Smooth"}), {}, &BrowserSettingsController::selectVideoMode);
  }
  segmentedVideoMode_->setFrame(Rect(160 - layoutOffset_, 8, 210, 30));
  // A missing mode is written as 0, not merely shown, so that other readers of the key find the
  // mode this row displays. The read below then always finds a value.
  if (!defaults.objectForKey(QuilmVideoMode)) {
    defaults.setInteger(QuilmVideoMode, 0);
    defaults.synchronize();
  }
  segmentedVideoMode_->setSelectedSegmentIndex(static_cast<int>(defaults.integerForKey(QuilmVideoMode)));
  auto cell = reusableCell("Mode", localized("Mode"));
  place(*cell, segmentedVideoMode_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForPortSettings(platform::TableView&) {
  if (!segmentedPortControl_)
    segmentedPortControl_ = makeSegments({"1", "2", "3", "4"}, {}, &BrowserSettingsController::selectPort);
  segmentedPortControl_->setFrame(Rect(230 - layoutOffset_, 8, 140, 30));
  // An index, not the label: the first-run value 1 selects the segment "2".
  segmentedPortControl_->setSelectedSegmentIndex(PORTVALUE_);
  auto cell = reusableCell("Port", "Port");
  place(*cell, segmentedPortControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForVantorEngine(platform::TableView&) {
  // The member is replaced at each build and so refers to the newest control.
  // alertViewClickedButtonAtIndex() needs it to put the selection back when the user answers "No".
  segmentedFlashEngine_ = makeSegments({"v1", "v2", "v3", "v4"}, Rect(210 - layoutOffset_, 8, 120, 30),
                                       &BrowserSettingsController::selectFlashEngine);
  // Index 3 is "v4", the engine writeFirstRunDefaults() stores. The handler for a "No" uses the
  // same fallback, so both show the same engine when the key is missing.
  segmentedFlashEngine_->setSelectedSegmentIndex(storedOr(QuilmFlashEngineV2, 3));
  auto cell = freshCell(localized("Vantor Engine"));
  cell->addSubview(segmentedFlashEngine_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForLocalAccess(platform::TableView&) {
  // The order IP, Off, FWD has to match kAccessIP, kAccessOff and kAccessForward in the
  // confirmations code, which judges the choice by its index. The member is kept for the same
  // reason as the engine control.
  segmentedDirectAccess_ = makeSegments(localizedAll({"IP", "Off", "FWD"}), Rect(200 - layoutOffset_, 8, 170, 30),
                                        &BrowserSettingsController::selectDirectAccess);
  // Falls back to index 1, "Off", when nothing has been stored.
  segmentedDirectAccess_->setSelectedSegmentIndex(storedOr(QuilmDirectAccess, 1));
  auto cell = freshCell(localized("Local Access"));
  cell->addSubview(segmentedDirectAccess_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForFlashDiagnostic(platform::TableView&) {
  return buttonCell("Run Diagnostic", &BrowserSettingsController::runDiagnostic);
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForTimezone(platform::TableView&) {
  return buttonCell("Timezone", &BrowserSettingsController::timezoneChanged);
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForGamingKeyboard(platform::TableView&) {
  if (!segmentedGameKeyboardControl_) {
    segmentedGameKeyboardControl_ =
        makeSegments(localizedAll({"On", "Off"}), {}, &BrowserSettingsController::selectGamingKeyboard);
  }
  segmentedGameKeyboardControl_->setFrame(Rect(230 - layoutOffset_, 8, 100, 30));
  segmentedGameKeyboardControl_->setSelectedSegmentIndex(GAMINGKEYBOARD_);
  auto cell = reusableCell("Game Keyboard", localized("Game Keyboard"));
  place(*cell, segmentedGameKeyboardControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForGamingJoystick(platform::TableView&) {
  if (!segmentedGameJoystickControl_) {
    segmentedGameJoystickControl_ =
        makeSegments(localizedAll({"All", " L ", " R ", "Off"}), {}, &BrowserSettingsController::selectGamingJoystick);
  }
  segmentedGameJoystickControl_->setFrame(Rect(160 - layoutOffset_, 8, 170, 30));
  segmentedGameJoystickControl_->setSelectedSegmentIndex(GAMINGJOYSTICK_);
  auto cell = reusableCell("Game Controls", localized("Game Controls"));
  place(*cell, segmentedGameJoystickControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForFlashAutoDetect(platform::TableView&) {
  auto control = makeSegments(localizedAll({"On", "Off"}), Rect(230 - layoutOffset_, 8, 100, 30),
                              &BrowserSettingsController::selectFlashDetect);
  control->setSelectedSegmentIndex(FLASH_AUTO_DETECT_);
  auto cell = freshCell(localized("Flash Auto Detect"));
  cell->addSubview(control);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForPrivateBrowsing() {
  // The control comes from makeLoadControls() and is used without a check, so viewDidLoad() must
  // have run before this row is built. The slider, the font label and the rotation control rely on
  // the same order.
  segmentedPrivateControl_->setFrame(Rect(230 - layoutOffset_, 8, 100, 30));
  // The stored number is the segment index, so 0 is "On" and 1 is "Off"; readStoredSettings()
  // takes 1 when nothing is stored.
  segmentedPrivateControl_->setSelectedSegmentIndex(PRIVATE_BROWSING_);
  auto cell = reusableCell("Private Browsing", localized("Private Browsing"));
  place(*cell, segmentedPrivateControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForPopupBlocker() {
  // No member holds this control: its handler gets it as the sender, and no alert has to set it
  // back later.
  auto control = makeSegments(localizedAll({"On", "Ask", "Off"}), Rect(210 - layoutOffset_, 8, 120, 30),
                              &BrowserSettingsController::selectPopupBlocker);
  control->setSelectedSegmentIndex(popupBlocker_);
  auto cell = freshCell("Popup Blocker");
  cell->addSubview(control);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForBrightness() {
  slider_->setFrame(Rect(120, 3, layoutWidth_ - 120, 36));
  // The range is set before the value, so that the value is measured against the right limits.
  slider_->setMinimumValue(0.3f);
  slider_->setMaximumValue(1.0f);
  // The slider runs opposite to the stored number, which says how much to dim. A stored 0 puts it
  // at 1.0, the bright end, and 0.7 puts it at 0.3, the lowest position.
  slider_->setValue(1 - brightnessValue_);
  auto cell = reusableCell("Brightness", localized("Brightness"));
  place(*cell, slider_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForRotationLock() {
  // Rotation is always allowed: the row shows "Off" and stores it.
  platform::UserDefaults::standard().setInteger(QuilmRotationLock, 1);
  segmentedRotationControl_->setFrame(Rect(230 - layoutOffset_, 8, 100, 30));
  // The control has a single segment, so 0 is its sole valid index. The 1 stored above is the
  // setting's value, not an index.
  segmentedRotationControl_->setSelectedSegmentIndex(0);
  auto cell = reusableCell("Rotation Lock", localized("Rotation Lock"));
  place(*cell, segmentedRotationControl_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForFontSize() {
  fontlabel_->setFrame(Rect(10, 3, layoutWidth_ - 30, 36));
  fontlabel_->setText(localized("Font Size"));
  fontlabel_->setBackgroundColor(platform::Color::clear());
  // Button and image are taken by reference to the members, so what is made here is kept for the
  // next build. The image is tested separately because viewDidUnload() drops the buttons but not
  // their images, and a rebuilt button can reuse the one already loaded.
  auto fontButton = [this](std::shared_ptr<platform::Button>& button, std::shared_ptr<platform::Image>& image,
                           const char* imageName, void (BrowserSettingsController::*action)()) {
    if (!button) {
      if (!image) image = platform::Image::named(imageName);
      button = std::make_shared<platform::Button>(platform::ButtonType::Custom);
      button->setBackgroundImage(stretchableButtonImageNormal_, platform::ControlStateNormal);
      button->setBackgroundImage(stretchableButtonImagePressed_, platform::ControlStateHighlighted);
      button->setImage(image);
      button->setTitleColor(platform::Color::white());
      button->addTarget(platform::ControlEventTouchUpInside, [this, action](platform::Control&) { (this->*action)(); });
    }
  };
  fontButton(btnFontDown_, btnImageFontDown_, "font_down_24.png", &BrowserSettingsController::fontSizeDown);
  fontButton(btnFontUp_, btnImage_, "font_up_24.png", &BrowserSettingsController::fontSizeUp);
  // Both buttons move with the orientation: with an offset of 70 they start at x 170 and 220, with
  // -80 at 320 and 370.
  btnFontDown_->setFrame(Rect(240 - layoutOffset_, 3, 40, 36));
  btnFontUp_->setFrame(Rect(290 - layoutOffset_, 3, 40, 36));
  auto cell = reusableCell("Font Size", "");
  // The label goes in before the buttons because their frames overlap: in portrait on a screen 320
  // wide it spans x 10 to 225, across the first button at 170. Added later, the buttons lie above
  // it and can be tapped.
  place(*cell, fontlabel_);
  place(*cell, btnFontDown_);
  place(*cell, btnFontUp_);
  return cell;
}

std::shared_ptr<platform::TableViewCell> BrowserSettingsController::cellForDataSaving() {
  auto control = makeSegments(localizedAll({"On", "Off"}), Rect(230 - layoutOffset_, 8, 100, 30),
                              &BrowserSettingsController::selectDataSaving);
  // Index 0 is "On" and 1 is "Off", so the fallback of 1 in readStoredSettings() leaves data
  // saving off.
  control->setSelectedSegmentIndex(dataSaving_);
  auto cell = freshCell(localized("Data Saving"));
  cell->addSubview(control);
  return cell;
}

}  // namespace tandor
