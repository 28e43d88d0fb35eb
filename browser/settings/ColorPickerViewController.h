#pragma once
// The colour picker screen behind "Customize Colors": it opens on the colour stored under its
// defaults key (black when none); "Choose" hands the colour shown to the delegate, "Cancel" hands
// back the stored one. The picker itself stores nothing.
#include <memory>
#include <string>

#include "browser/settings/ColorPickerView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class ColorPickerViewController;

class ColorPickerViewControllerDelegate {
 public:
  virtual ~ColorPickerViewControllerDelegate() = default;
  virtual void colorPickerViewControllerDidSelectColor(ColorPickerViewController& picker,
                                                       const platform::Color& color) = 0;
};

class ColorPickerViewController : public platform::ViewController {
 public:
  ColorPickerViewController() : ViewController("ColorPickerViewController") {}

  ColorPickerViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(ColorPickerViewControllerDelegate* delegate) { delegate_ = delegate; }
  const std::string& defaultsKey() const { return defaultsKey_; }
  void setDefaultsKey(const std::string& key) { defaultsKey_ = key; }
  const std::shared_ptr<platform::Button>& chooseButton() const { return chooseButton_; }
  const std::shared_ptr<platform::Button>& cancelButton() const { return cancelButton_; }
  ColorPickerView& pickerView() { return static_cast<ColorPickerView&>(*view()); }

  // Shows the stored colour (black when none).
  void moveToDefault();
  platform::Color getSelectedColor() { return pickerView().getColorShown(); }
  void chooseSelectedColor();
  void cancelColorSelection();

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  platform::Color storedColor() const;

  ColorPickerViewControllerDelegate* delegate_ = nullptr;
  std::string defaultsKey_;
  std::shared_ptr<platform::Button> chooseButton_;
  std::shared_ptr<platform::Button> cancelButton_;
};

}  // namespace tandor
