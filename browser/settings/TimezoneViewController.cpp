/*
 * Runs a one-column picker whose row numbers are indexes into dataArray_. Loading the view fills
 * that list, reads the stored name and selects its row. A pick then goes from row to name, into
 * timezone_ and user defaults, and out as a notification. The list has to be filled before the
 * picker gets its data source, because row count and titles come from it.
 */
#include "browser/settings/TimezoneViewController.h"

#include <algorithm>

#include "browser/settings/SettingsNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "session/wire/SessionDefaultsKeys.h"

namespace tandor {

std::vector<std::string> TimezoneViewController::timezoneNames() {
  std::vector<std::string> names = {"Default", "GMT"};
  // The names are used as "Etc/" zones, where the sign is reversed: GMT-14 is 14 hours ahead of
  // UTC and GMT+12 is 12 hours behind it. Hence the uneven limits.
  for (int hours = 1; hours <= 12; ++hours) names.push_back("GMT+" + std::to_string(hours));
  for (int hours = 1; hours <= 14; ++hours) names.push_back("GMT-" + std::to_string(hours));
  return names;
}

TimezoneViewController::~TimezoneViewController() {
  // The picker is null if the view never loaded. Otherwise another holder of pickerView() may keep
  // it alive, so its pointers to this object are cleared.
  if (pickerView_) {
    pickerView_->setDataSource(nullptr);
    pickerView_->setDelegate(nullptr);
  }
}

void TimezoneViewController::viewDidLoad() {
  dataArray_ = timezoneNames();
  timezone_ = platform::UserDefaults::standard().stringForKey(QuilmTimezone).value_or("");

  pickerView_ = std::make_shared<platform::PickerView>(platform::Rect(20, 120, 250, 150));
  pickerView_->setDataSource(this);
  pickerView_->setDelegate(this);
  // A stored name that is not in the list (an offset of +13 or +14 seeded at set-up) shows
  // "Default" and stays stored until the user chooses.
  auto found = std::find(dataArray_.begin(), dataArray_.end(), timezone_);
  // The position in the list is the row: "GMT+2" is row 3, after "Default", "GMT" and "GMT+1".
  pickerView_->selectRow(found == dataArray_.end() ? 0 : static_cast<int>(found - dataArray_.begin()), 0, true);

  ulabel_ = std::make_shared<platform::Label>(platform::Rect(10, 25, 280, 90));
  ulabel_->setTextAlignment(platform::TextAlignment::Center);
  ulabel_->setNumberOfLines(3);
  ulabel_->setFont(platform::Font::boldSystemFontOfSize(15));
  ulabel_->setBackgroundColor(platform::Color::clear());
  ulabel_->setText(platform::localized(
      "Select a timezone. You will need to restart your flash session for the settings to take effect. "));

  view()->addSubview(ulabel_);
  view()->addSubview(pickerView_);
}

std::string TimezoneViewController::pickerViewTitleForRowForComponent(platform::PickerView&, int row, int) {
  return row >= 0 && row < static_cast<int>(dataArray_.size()) ? dataArray_[static_cast<std::size_t>(row)]
                                                               : std::string();
}

void TimezoneViewController::pickerViewDidSelectRowInComponent(platform::PickerView&, int row, int) {
  // A row outside the list is dropped before anything is stored or posted.
  if (row < 0 || row >= static_cast<int>(dataArray_.size())) return;
  timezone_ = dataArray_[static_cast<std::size_t>(row)];
  auto& defaults = platform::UserDefaults::standard();
  defaults.setString(QuilmTimezone, timezone_);
  // Stored before the post, so an observer that reads the defaults finds the new name.
  defaults.synchronize();
  platform::NotificationCenter::defaultCenter().post(kChangeTimezoneNotification, this);
}

}  // namespace tandor
