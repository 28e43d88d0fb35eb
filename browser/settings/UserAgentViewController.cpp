/*
 * Runs a one-column picker over a fixed list of browser names, in which the row number is also the
 * stored value. Loading the view starts from the device's default type, lets a stored choice
 * replace it and selects that row. A pick is written to user defaults and then announced by a
 * notification that carries no value, so observers have to read the choice themselves.
 */
#include "browser/settings/UserAgentViewController.h"

#include "browser/settings/SettingsKeys.h"
#include "browser/settings/SettingsNotifications.h"
#include "browser/settings/UserAgentTable.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Device.h"

namespace tandor {

const std::vector<std::string>& UserAgentViewController::userAgentNames() {
  // Saved choices are indexes into this list, so moving or inserting a name changes what they
  // mean. The list is static, so the picker can ask for rows at any time.
  static const std::vector<std::string> names = {"Chrome", "FireFox", "Internet Explorer", "iPad", "Safari", "iPhone"};
  return names;
}

UserAgentViewController::~UserAgentViewController() {
  // The picker can outlive this object through pickerView(), so its pointers back are cleared.
  if (picker_) {
    picker_->setDataSource(nullptr);
    picker_->setDelegate(nullptr);
  }
}

void UserAgentViewController::viewDidLoad() {
  auto& defaults = platform::UserDefaults::standard();
  USER_AGENT_ = defaultUserAgentType(platform::Device::isPad());
  // Reading an optional string tells an unset choice from index 0. Text that does not start with a
  // number becomes 0, which is "Chrome".
  if (auto stored = defaults.stringForKey(QuilmUserAgent1)) USER_AGENT_ = std::atoi(stored->c_str());

  picker_ = std::make_shared<platform::PickerView>(platform::Rect(20, 120, 250, 150));
  picker_->setDataSource(this);
  picker_->setDelegate(this);
  picker_->selectRow(USER_AGENT_, 0, true);

  label_ = std::make_shared<platform::Label>(platform::Rect(10, 15, 350, 90));
  label_->setNumberOfLines(3);
  label_->setFont(platform::Font::boldSystemFontOfSize(15));
  label_->setBackgroundColor(platform::Color::clear());
  label_->setText("Select the user agent string.\r\nOnly new web pages will inherit the new\r\nuser agent string.");

  view()->addSubview(label_);
  view()->addSubview(picker_);
}

int UserAgentViewController::pickerViewNumberOfRowsInComponent(platform::PickerView&, int) {
  return static_cast<int>(userAgentNames().size());
}

std::string UserAgentViewController::pickerViewTitleForRowForComponent(platform::PickerView&, int row, int) {
  return row >= 0 && row < static_cast<int>(userAgentNames().size()) ? userAgentNames()[static_cast<std::size_t>(row)]
                                                                     : std::string();
}

void UserAgentViewController::pickerViewDidSelectRowInComponent(platform::PickerView&, int row, int) {
  USER_AGENT_ = row;
  auto& defaults = platform::UserDefaults::standard();
  defaults.setInteger(QuilmUserAgent1, row);
  // Saved before the post, so that observers read the new index.
  defaults.synchronize();
  platform::NotificationCenter::defaultCenter().post(kChangeUserAgentNotification, this);
}

}  // namespace tandor
