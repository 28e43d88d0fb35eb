#pragma once
// The screen on which the user picks the time zone that the rendering server applies to the
// next remote session. The choice is stored by name under QuilmTimezone (the session sends
// "Etc/" + the name) and announced with "changeTimezone".
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class TimezoneViewController : public platform::ViewController,
                               public platform::PickerViewDataSource,
                               public platform::PickerViewDelegate {
 public:
  // "Default", "GMT", "GMT+1" .. "GMT+12", "GMT-1" .. "GMT-14".
  static std::vector<std::string> timezoneNames();

  TimezoneViewController() : ViewController("TimezoneViewController") {}
  ~TimezoneViewController() override;

  const std::string& timezone() const { return timezone_; }
  void setTimezone(const std::string& zone) { timezone_ = zone; }
  const std::vector<std::string>& dataArray() const { return dataArray_; }
  const std::shared_ptr<platform::Label>& ulabel() const { return ulabel_; }
  const std::shared_ptr<platform::PickerView>& pickerView() const { return pickerView_; }

  int numberOfComponentsInPickerView(platform::PickerView&) override { return 1; }
  int pickerViewNumberOfRowsInComponent(platform::PickerView&, int) override {
    return static_cast<int>(dataArray_.size());
  }
  std::string pickerViewTitleForRowForComponent(platform::PickerView&, int row, int component) override;
  void pickerViewDidSelectRowInComponent(platform::PickerView&, int row, int component) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void viewDidLoad() override;

 private:
  std::string timezone_;
  std::vector<std::string> dataArray_;
  std::shared_ptr<platform::Label> ulabel_;
  std::shared_ptr<platform::PickerView> pickerView_;
};

}  // namespace tandor
