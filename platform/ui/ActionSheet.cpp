/*
 * Keeps the list of sheets that have been shown, places a sheet's parts from the foot of the
 * screen upwards, and tells the delegate which button was chosen. Drawing, hit testing and the
 * title's place all start from buttonRectsInScreen, so they agree on where a button is. Dismissal
 * clears the visible flag but leaves the sheet in the list until clearShownSheets. A sheet must be
 * owned by a shared_ptr before it is shown, because show and dismissal call shared_from_this.
 */
#include "platform/ui/ActionSheet.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"
#include "platform/ui/ScreenChanges.h"

namespace platform {
namespace {
constexpr double kMostWidth = 320;
constexpr double kMargin = 8;
constexpr double kButtonHeight = 44;
constexpr double kTitleHeight = 36;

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
  // The order of these lines fixes the numbering: with a destructive title, two others and Cancel,
  // the indices are 0, 1, 2 and 3. A title that is not given leaves its index at -1.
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
  screenChanges::changed();
}

void ActionSheet::showInView(View* view) {
  view_ = view;
  show();
}

void ActionSheet::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  // Cleared before the delegate hears of it, so that a second dismissal from inside the callback
  // returns at once.
  visible_ = false;
  screenChanges::changed();
  if (delegate_) delegate_->actionSheetDidDismissWithButtonIndex(*this, buttonIndex);
}

void ActionSheet::answer(int buttonIndex) {
  if (!visible_) return;
  // The delegate may drop the other references, for example through clearShownSheets, so this one
  // keeps the sheet alive to the end. If the delegate dismisses the sheet itself, the call below
  // finds it hidden and did-dismiss is not sent twice.
  auto keep = shared_from_this();
  if (delegate_) delegate_->actionSheetClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

// With Cancel and two others on a 320 by 480 screen at the origin, the width is 304 and x is 8;
// Cancel starts at y 428, the others at 376 and 332.
std::vector<Rect> ActionSheet::buttonRectsInScreen(Rect screen) const {
  double width = std::min(kMostWidth, screen.width()) - 2 * kMargin;
  double x = screen.midX() - width / 2;
  bool apart = cancelIndex_ >= 0 && cancelIndex_ < numberOfButtons();
  // From the bottom up: Cancel on its own, then the others in reverse.
  std::vector<Rect> rects(numberOfButtons());
  double y = screen.maxY() - kMargin;
  if (apart) {
    y -= kButtonHeight;
    rects[cancelIndex_] = Rect(x, y, width, kButtonHeight);
    y -= kMargin;
  }
  for (int i = numberOfButtons() - 1; i >= 0; --i) {
    if (i == cancelIndex_) continue;
    y -= kButtonHeight;
    rects[i] = Rect(x, y, width, kButtonHeight);
  }
  return rects;
}

Rect ActionSheet::titleRectInScreen(Rect screen) const {
  if (!title_ || title_->empty()) return {};
  double top = screen.maxY() - kMargin;
  // The title rests on the highest button, or on the bottom margin when there are no buttons.
  for (const Rect& r : buttonRectsInScreen(screen)) top = std::min(top, r.minY());
  double width = std::min(kMostWidth, screen.width()) - 2 * kMargin;
  return Rect(screen.midX() - width / 2, top - kTitleHeight, width, kTitleHeight);
}

int ActionSheet::buttonIndexAtPoint(Point p, Rect screen) const {
  auto rects = buttonRectsInScreen(screen);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(p)) return static_cast<int>(i);
  }
  return -1;
}

void ActionSheet::draw(Canvas& canvas, Rect screen) const {
  auto rects = buttonRectsInScreen(screen);
  Rect title = titleRectInScreen(screen);
  // The title and the other buttons share one panel; Cancel has its own.
  Rect panel = title;
  for (int i = 0; i < numberOfButtons(); ++i) {
    if (i != cancelIndex_) panel = panel.isEmpty() ? rects[i] : panel.united(rects[i]);
  }
  if (!panel.isEmpty()) canvas.fillRoundedRect(panel, 12, look::kPanel);
  if (title_) {
    canvas.drawText(*title_, Rect(title.minX() + 8, title.minY(), title.width() - 16, title.height()),
                    {Font::systemFontOfSize(13), look::kSecondaryText, TextAlignment::Center});
  }
  for (int i = 0; i < numberOfButtons(); ++i) {
    Rect r = rects[i];
    if (i == cancelIndex_) {
      canvas.fillRoundedRect(r, 12, look::kPanel);
    } else if (r.minY() > panel.minY()) {
      // A hairline along the button's top edge; a button that starts at the panel's own top gets
      // none.
      canvas.fillRect(Rect(r.minX(), r.minY(), r.width(), 0.5), look::kSeparator);
    }
    Color color = i == destructiveIndex_ ? look::kDestructive : look::kTint;
    Font font = i == cancelIndex_ ? Font::boldSystemFontOfSize(19) : Font::systemFontOfSize(19);
    canvas.drawText(buttons_[i], Rect(r.minX() + 8, r.minY(), r.width() - 16, r.height()),
                    {font, color, TextAlignment::Center});
  }
}

const std::vector<std::shared_ptr<ActionSheet>>& ActionSheet::shownSheets() { return shown(); }

std::shared_ptr<ActionSheet> ActionSheet::lastShownSheet() { return shown().empty() ? nullptr : shown().back(); }

void ActionSheet::clearShownSheets() { shown().clear(); }

}  // namespace platform
