/*
 * Records the alerts that have been shown, lays out an alert's box around its measured text, and
 * passes answers to the delegate. Both draw and buttonIndexAtPoint call layoutInScreen afresh, so
 * a changed message or an added button moves what is drawn and what can be hit together. The
 * record holds shared ownership and visibility is a flag on each alert, so a dismissed alert can
 * still be looked up. An alert must be owned by a shared_ptr before show, which calls
 * shared_from_this.
 */
#include "platform/ui/AlertView.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"
#include "platform/ui/ScreenChanges.h"

namespace platform {
namespace {
constexpr double kWidth = 270;
constexpr double kPadding = 16;
constexpr double kFieldHeight = 30;
constexpr double kButtonHeight = 44;
const TextStyle kTitleStyle{Font::boldSystemFontOfSize(17), look::kText, TextAlignment::Center, 0,
                            LineBreakMode::WordWrap};
const TextStyle kMessageStyle{Font::systemFontOfSize(14), look::kText, TextAlignment::Center, 0,
                              LineBreakMode::WordWrap};

// Dismissed alerts are kept for whoever looks back at what was shown, the latest this many:
// a stream of alerts does not pile up.
constexpr std::size_t kDismissedAlertsKept = 64;

std::vector<std::shared_ptr<AlertView>>& shown() {
  static std::vector<std::shared_ptr<AlertView>> alerts;
  return alerts;
}

// Counts the dismissed alerts, then erases from the front, where the oldest are, until 64 remain.
// Visible alerts are stepped over and do not count: with 66 dismissed, the two oldest of those go,
// wherever visible ones lie between them.
void forgetOldestDismissed(std::vector<std::shared_ptr<AlertView>>& alerts) {
  auto dismissed = static_cast<std::size_t>(
      std::count_if(alerts.begin(), alerts.end(), [](const auto& alert) { return !alert->isVisible(); }));
  for (auto it = alerts.begin(); dismissed > kDismissedAlertsKept && it != alerts.end();) {
    if ((*it)->isVisible()) {
      ++it;
    } else {
      it = alerts.erase(it);
      --dismissed;
    }
  }
}
}  // namespace

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
                     const std::optional<std::string>& cancelButtonTitle,
                     const std::vector<std::string>& otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
  // Cancel is added first and so gets index 0; without it the others start at 0 and cancelIndex_
  // stays -1.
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

// Builds new fields each time, so text typed earlier is lost and pointers from textFieldAtIndex
// must be fetched again. The login style gets two fields, the second one secure; the other input
// styles get one.
void AlertView::setAlertViewStyle(AlertViewStyle style) {
  fields_.clear();
  int count = style == AlertViewStyle::Default ? 0 : style == AlertViewStyle::LoginAndPasswordInput ? 2 : 1;
  for (int i = 0; i < count; ++i) {
    auto field = std::make_shared<TextField>(Rect(0, 0, kWidth - 2 * kPadding, kFieldHeight));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setFontSize(15);
    fields_.push_back(field);
  }
  if (style == AlertViewStyle::SecureTextInput) fields_[0]->setSecureTextEntry(true);
  if (style == AlertViewStyle::LoginAndPasswordInput) fields_[1]->setSecureTextEntry(true);
}

TextField* AlertView::textFieldAtIndex(int index) const {
  return index >= 0 && index < static_cast<int>(fields_.size()) ? fields_[index].get() : nullptr;
}

void AlertView::show() {
  if (visible_) return;
  visible_ = true;
  // Typing goes to the first field: it shows its caret.
  if (!fields_.empty()) fields_.front()->setShowsEditing(true);
  // Trimming happens only here, before the new alert is added, so dismissals after this can take
  // the record above 64 until the next show.
  forgetOldestDismissed(shown());
  shown().push_back(shared_from_this());
  screenChanges::changed();
}

void AlertView::dismissWithClickedButtonIndex(int buttonIndex, bool) {
  if (!visible_) return;
  auto keep = shared_from_this();
  // Cleared before the delegate is called, so a nested dismissal does nothing and did-dismiss is
  // sent once.
  visible_ = false;
  screenChanges::changed();
  if (delegate_) delegate_->alertViewDidDismissWithButtonIndex(*this, buttonIndex);
}

void AlertView::answer(int buttonIndex) {
  if (!visible_) return;
  // Keeps the alert alive if the delegate clears the record during the click. The delegate may
  // also dismiss the alert there, in which case the dismissal below returns early.
  auto keep = shared_from_this();
  if (delegate_) delegate_->alertViewClickedButtonAtIndex(*this, buttonIndex);
  dismissWithClickedButtonIndex(buttonIndex, true);
}

// Takes copies, so two snapshots can be compared with == to find out whether the message, typed
// text or a selection has changed in between.
AlertView::Content AlertView::content() const {
  Content content{message_, {}, {}};
  for (const auto& field : fields_) {
    content.fieldTexts.push_back(field->text());
    content.selections.emplace_back(field->selectionStart(), field->selectionEnd());
  }
  return content;
}

// Works down the box with y as the running height, then moves every part by the same origin. An
// empty title or message takes no room and keeps a rectangle of zero size. The heights are
// measured with the styles that draw uses, so wrapped text fits its rectangle.
AlertView::Layout AlertView::layoutInScreen(Rect screen) const {
  Layout layout;
  double inner = kWidth - 2 * kPadding;
  double y = kPadding;
  if (!title_.empty()) {
    double h = measureText(title_, kTitleStyle, inner).height;
    layout.title = Rect(kPadding, y, inner, h);
    y += h + 6;
  }
  if (!message_.empty()) {
    double h = measureText(message_, kMessageStyle, inner).height;
    layout.message = Rect(kPadding, y, inner, h);
    y += h + 6;
  }
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    layout.fields.emplace_back(kPadding, y, inner, kFieldHeight);
    y += kFieldHeight + 6;
  }
  // Each part above left a gap of 6 below it; this tops the last one up to the full padding. With
  // a single field and no text, y goes 16, 52, 62, and the field ends at 46, 16 above the buttons.
  y += kPadding - 6;
  int count = numberOfButtons();
  // Exactly two buttons share a row in index order, 135 wide each, whether or not one is Cancel.
  // In the stacked case the rectangles are still stored by button index, though Cancel is placed
  // last.
  if (count == 2) {
    layout.buttons = {Rect(0, y, kWidth / 2, kButtonHeight), Rect(kWidth / 2, y, kWidth / 2, kButtonHeight)};
    y += kButtonHeight;
  } else {
    // Stacked in order, with Cancel last.
    layout.buttons.resize(count);
    for (int i = 0; i < count; ++i) {
      if (i == cancelIndex_) continue;
      layout.buttons[i] = Rect(0, y, kWidth, kButtonHeight);
      y += kButtonHeight;
    }
    if (cancelIndex_ >= 0 && cancelIndex_ < count) {
      layout.buttons[cancelIndex_] = Rect(0, y, kWidth, kButtonHeight);
      y += kButtonHeight;
    }
  }
  // Everything so far is relative to the box, which goes in the middle of the screen.
  Point origin{screen.midX() - kWidth / 2, screen.midY() - y / 2};
  auto place = [origin](Rect& r) { r.origin = {r.minX() + origin.x, r.minY() + origin.y}; };
  layout.box = Rect(0, 0, kWidth, y);
  for (Rect* r : {&layout.box, &layout.title, &layout.message}) place(*r);
  for (Rect& r : layout.fields) place(r);
  for (Rect& r : layout.buttons) place(r);
  return layout;
}

int AlertView::buttonIndexAtPoint(Point p, Rect screen) const {
  auto buttons = layoutInScreen(screen).buttons;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (buttons[i].contains(p)) return static_cast<int>(i);
  }
  return -1;
}

void AlertView::draw(Canvas& canvas, Rect screen) const {
  Layout layout = layoutInScreen(screen);
  canvas.fillRoundedRect(layout.box, 12, look::kPanel);
  canvas.drawText(title_, layout.title, kTitleStyle);
  canvas.drawText(message_, layout.message, kMessageStyle);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    canvas.save();
    // Field rectangles are in screen coordinates, while a field draws itself in its own, so the
    // canvas is moved to the field's corner and put back afterwards.
    canvas.translate(layout.fields[i].minX(), layout.fields[i].minY());
    fields_[i]->draw(canvas);
    canvas.restore();
  }
  for (int i = 0; i < numberOfButtons(); ++i) {
    Rect r = layout.buttons[i];
    canvas.fillRect(Rect(r.minX(), r.minY(), r.width(), 0.5), look::kSeparator);
    // Only the right-hand button of a pair starts inside the box's left edge, so only it gets the
    // upright divider.
    if (r.minX() > layout.box.minX()) canvas.fillRect(Rect(r.minX(), r.minY(), 0.5, r.height()), look::kSeparator);
    Font font = i == cancelIndex_ ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17);
    canvas.drawText(buttons_[i], Rect(r.minX() + 8, r.minY(), r.width() - 16, r.height()),
                    {font, look::kTint, TextAlignment::Center});
  }
}

const std::vector<std::shared_ptr<AlertView>>& AlertView::shownAlerts() { return shown(); }

// Returns a separate list, so a caller can dismiss or show alerts while going through it;
// shownAlerts refers to the live record, which show and clearShownAlerts change.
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
