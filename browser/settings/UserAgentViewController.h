#pragma once
// The screen on which the user picks which browser the web views claim to be. The choice is
// stored as its index under QuilmUserAgent1 and announced with "changeUserAgent"; only web views
// made afterwards present the new agent string.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class UserAgentViewController : public platform::ViewController,
                                public platform::PickerViewDataSource,
                                public platform::PickerViewDelegate {
 public:
  // The names of the choices, in picker order (the index is what is stored).
  static const std::vector<std::string>& userAgentNames();

  UserAgentViewController() : ViewController("UserAgentViewController") {}
  ~UserAgentViewController() override;

  int USER_AGENT() const { return USER_AGENT_; }
  void setUSER_AGENT(int value) { USER_AGENT_ = value; }
  const std::shared_ptr<platform::PickerView>& pickerView() const { return picker_; }
  const std::shared_ptr<platform::Label>& label() const { return label_; }

  int numberOfComponentsInPickerView(platform::PickerView&) override { return 1; }
  int pickerViewNumberOfRowsInComponent(platform::PickerView&, int) override;
  std::string pickerViewTitleForRowForComponent(platform::PickerView&, int row, int component) override;
  void pickerViewDidSelectRowInComponent(platform::PickerView&, int row, int component) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void viewDidLoad() override;

 private:
  int USER_AGENT_ = 0;
  std::shared_ptr<platform::PickerView> picker_;
  std::shared_ptr<platform::Label> label_;
};

}  // namespace tandor
