#include "platform/ui/ActionSheet.h"

namespace platform {
namespace {
std::vector<std::shared_ptr<ActionSheet>>& shown() {
  static std::vector<std::shared_ptr<ActionSheet>> sheets;
  return sheets;
}
}  // namespace

ActionSheet::ActionSheet(std::optional<std::string> title, ActionSheetDelegate* delegate,
                         const std::optional<std::string>& cancelButtonTitle,
                         const std::optional<std::string>& destructiveButtonTitle,
                         const std::vector<std::string>& otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
  if (destructiveButtonTitle) destructiveIndex_ = addButtonWithTitle(*destructiveButtonTitle);
  for (const auto& t : otherButtonTitles) addButtonWithTitle(t);
  if (cancelButtonTitle) cancelIndex_ = addButtonWithTitle(*cancelButtonTitle);
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
  buttons_.push_back(title);
  return numberOfButtons() - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

void ActionSheet::show() {
  if (visible_) return;
  visible_ = true;
  shown().push_back(shared_from_this());
}

void ActionSheet::showInView(View* view) {
  view_ = view;
  rect_ = view ? view->bounds() : Rect();
  item_ = nullptr;
  show();
}

void ActionSheet::showFromRectInView(Rect rect, View* view) {
  view_ = view;
  rect_ = rect;
  item_ = nullptr;
  show();
}

void ActionSheet::showFromBarButtonItem(BarButtonItem& item) {
  view_ = nullptr;
  rect_ = {};
  item_ = &item;
  show();
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  visible_ = false;
  if (delegate_) delegate_->actionSheetDidDismissWithButtonIndex(*this, buttonIndex);
}

void ActionSheet::answer(int buttonIndex) {
  if (!visible_) return;
  auto keep = shared_from_this();
  if (delegate_) delegate_->actionSheetClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

const std::vector<std::shared_ptr<ActionSheet>>& ActionSheet::shownSheets() { return shown(); }

std::shared_ptr<ActionSheet> ActionSheet::lastShownSheet() { return shown().empty() ? nullptr : shown().back(); }

void ActionSheet::clearShownSheets() { shown().clear(); }

}  // namespace platform
