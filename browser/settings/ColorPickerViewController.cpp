/*
 * Builds the picker screen with its two buttons and reports the outcome to a delegate. Once the
 * view is loaded, the picker is set to the stored colour. Both buttons end in the same delegate
 * call, one with the colour shown and the other with the colour read again from storage, so the
 * delegate cannot tell from the call which button was pressed.
 */
#include "browser/settings/ColorPickerViewController.h"

#include "browser/settings/ArchivedColor.h"
#include "browser/settings/SettingsKeys.h"
#include "platform/foundation/Bundle.h"

namespace tandor {

namespace {
const platform::Rect kPickerFrame{0, 0, 320, 460};
const platform::Rect kChooseFrame{220, 10, 90, 44};
const platform::Rect kCancelFrame{220, 62, 90, 44};

std::shared_ptr<platform::Button> pickerButton(const std::string& title, platform::Rect frame,
                                               std::function<void()> action) {
  auto button = std::make_shared<platform::Button>(platform::ButtonType::RoundedRect, frame);
  button->setTitle(platform::localized(title));
  button->addTarget(platform::ControlEventTouchUpInside,
                    [action = std::move(action)](platform::Control&) { action(); });
  return button;
}
}  // namespace

void ColorPickerViewController::loadView() {
  auto view = std::make_shared<ColorPickerView>(kPickerFrame);
  view->setBackgroundColor(platform::Color::white());
  // Both actions capture a bare `this`, so the buttons must not fire once the controller is gone.
  chooseButton_ = pickerButton("Choose", kChooseFrame, [this] { chooseSelectedColor(); });
  cancelButton_ = pickerButton("Cancel", kCancelFrame, [this] { cancelColorSelection(); });
  view->addSubview(chooseButton_);
  view->addSubview(cancelButton_);
  // pickerView() casts the root view without a check, so it has to be a ColorPickerView.
  setView(view);
}

void ColorPickerViewController::viewDidLoad() {
  // The key must be settled before moveToDefault reads through it. One set before loading is kept.
  if (defaultsKey_.empty()) defaultsKey_ = QuilmBackgroundColor;
  moveToDefault();
}

platform::Color ColorPickerViewController::storedColor() const {
  return tandor::storedColor(defaultsKey_).value_or(platform::Color::black());
}

void ColorPickerViewController::moveToDefault() { pickerView().setColor(storedColor()); }

void ColorPickerViewController::chooseSelectedColor() {
  if (delegate_) delegate_->colorPickerViewControllerDidSelectColor(*this, getSelectedColor());
}

void ColorPickerViewController::cancelColorSelection() {
  platform::Color stored = storedColor();
  if (delegate_) delegate_->colorPickerViewControllerDidSelectColor(*this, stored);
}

}  // namespace tandor
