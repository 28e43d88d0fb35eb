#include "platform/ui/AlertView.h"

namespace platform {
namespace {
std::vector<std::shared_ptr<AlertView>>& shown() {
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     const std::optional<std::string>& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
  for (const auto& t : otherButtonTitles) addButtonWithTitle(t);
}

int AlertView::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return numberOfButtons() - 1;
}

std::string AlertView::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

int AlertView::firstOtherButtonIndex() const {
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) return i;
  }
  return -1;
}

void AlertView::setAlertViewStyle(AlertViewStyle style) {
  style_ = style;
  fields_.clear();
  int count = style == AlertViewStyle::Default ? 0 : style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  for (int i = 0; i < count; ++i) fields_.push_back(std::make_shared<TextField>());
  if (style == AlertViewStyle::SecureTextInput) fields_[0]->setSecureTextEntry(true);
  if (style == AlertViewStyle::LoginAndPasswordInput) fields_[1]->setSecureTextEntry(true);
}

TextField* AlertView::textFieldAtIndex(int index) const {
  return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index].get() : nullptr;
}

void AlertView::show() {
  if (visible_) return;
  visible_ = true;
  shown().push_back(shared_from_this());
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  visible_ = false;
  if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

void AlertView::answer(int buttonIndex) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (delegate_) delegate_->alertViewClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

const std::vector<std::shared_ptr<AlertView>>& AlertView::shownAlerts() { return shown(); }

std::vector<std::shared_ptr<AlertView>> AlertView::visibleAlerts() {
  std::vector<std::shared_ptr<AlertView>> visible;
  for (auto& a : shown()) {
    if (a->visible_) visible.push_back(a);
  }
  return visible;
}

std::shared_ptr<AlertView> AlertView::lastShownAlert() { return shown().empty() ? nullptr : shown().back(); }

void AlertView::clearShownAlerts() { shown().clear(); }

}  // namespace platform
