/*
 * Builds and lays out the box that puts a page's question, and passes the answer on through one
 * callback. The constructor makes just the parts that PageDialogText asks for and leaves the other
 * pointers null; layoutSubviews then stacks what exists and centres the box. Cancel, OK, and
 * Return or Escape in a field lead to the callback. Nothing here closes the view or keeps out a
 * second answer: PageDialog::finish does both, and reads the fields and ticks before it removes
 * the view.
 */
#include "platform/web/PageDialogView.h"

#include <algorithm>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {

constexpr double kWidest = 300;
constexpr double kMargin = 10;
constexpr double kPadding = 16;
constexpr double kGap = 6;
constexpr double kFieldHeight = 30;
constexpr double kCheckBoxHeight = 32;
constexpr double kButtonHeight = 44;
// A page's text longer than this many lines is cut: the buttons always stay in the box.
constexpr int kMostMessageLines = 12;

// Each style serves both makeLabel and the measureText call in layoutSubviews, so the height set
// aside matches the text as drawn.
const TextStyle kTitleStyle{Font::boldSystemFontOfSize(17), look::kText, TextAlignment::Center, 0,
                            LineBreakMode::WordWrap};
const TextStyle kMessageStyle{Font::systemFontOfSize(14), look::kText, TextAlignment::Center, kMostMessageLines,
                              LineBreakMode::WordWrap};

class DialogBox : public View {
 public:
  using View::View;
  void draw(Canvas& canvas) const override { canvas.fillRoundedRect(bounds(), 12, look::kPanel); }
};

// The prompt's field: Escape in it tells the page no, as Escape does everywhere else in the dialog.
class PromptField : public TextField {
 public:
  PromptField(Rect frame, std::function<void()> escaped) : TextField(frame), escaped_(std::move(escaped)) {}
  bool keyDown(const std::string& key, KeyModifiers modifiers) override {
    if (key != "Escape") return TextField::keyDown(key, modifiers);
    auto keep = shared_from_this();  // the answer takes the dialog away
    auto escaped = escaped_;
    escaped();
    return true;
  }

 private:
  std::function<void()> escaped_;
};

std::shared_ptr<Label> makeLabel(const std::string& text, const TextStyle& style) {
  auto label = std::make_shared<Label>();
  label->setText(text);
  label->setFont(style.font);
  label->setTextColor(style.color);
  label->setTextAlignment(style.alignment);
  label->setNumberOfLines(style.lines);
  label->setLineBreakMode(style.lineBreak);
  return label;
}

std::shared_ptr<View> makeRule() {
  auto rule = std::make_shared<View>();
  rule->setBackgroundColor(look::kSeparator);
  rule->setUserInteractionEnabled(false);
  return rule;
}

std::shared_ptr<Button> makeButton(const std::string& title, bool bold) {
  auto button = std::make_shared<Button>(ButtonType::Custom);
  button->setTitle(title);
  button->setTitleFont(bold ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17));
  return button;
}

}  // namespace

PageDialogView::PageDialogView(const PageDialogText& text, std::function<void(bool ok)> answered)
    : answered_(answered) {
  setBackgroundColor(look::kDim);
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  box_ = std::make_shared<DialogBox>();
  addSubview(box_);
  title_ = makeLabel(text.title, kTitleStyle);
  message_ = makeLabel(text.message, kMessageStyle);
  box_->addSubview(title_);
  box_->addSubview(message_);
  if (text.promptText) {
    field_ = std::make_shared<PromptField>(Rect(0, 0, kWidest, kFieldHeight), [answered] { answered(false); });
    field_->setBorderStyle(TextBorderStyle::RoundedRect);
    field_->setFontSize(15);
    field_->setText(*text.promptText);
    field_->setDelegate(this);
    box_->addSubview(field_);
  }
  // The name's field comes from the block above, so a sign-in must carry promptText too, even if
  // empty; PageDialog::showIn sets both for kSignInDialog.
  if (text.asksForPassword) {
    field_->setPlaceholder(localized("Name"));
    password_ = std::make_shared<PromptField>(Rect(0, 0, kWidest, kFieldHeight), [answered] { answered(false); });
    password_->setBorderStyle(TextBorderStyle::RoundedRect);
    password_->setFontSize(15);
    password_->setSecureTextEntry(true);
    password_->setPlaceholder(localized("Password"));
    password_->setDelegate(this);
    box_->addSubview(password_);
  }
  // Rows are added in the order of text.choices, so a row's index in choices_ is also its file's
  // index in the request, which is what chosen() reports.
  for (const auto& choice : text.choices) {
    auto row = makeButton("\u2610 " + choice, false);
    row->setTitle("\u2611 " + choice, ControlStateSelected);
    row->setTitleFont(Font::systemFontOfSize(14));
    bool many = text.manyChoices;
    row->addTarget(ControlEventTouchUpInside, [this, many](Control& ticked) {
      bool tick = !ticked.isSelected();
      // One file only: ticking a row unticks the others.
      if (!many && tick) {
        // This clears the tapped row too, so its own state is set last. With row 0 ticked, a tap
        // on row 2 leaves 2 alone ticked; a second tap on row 2 unticks it and no file is chosen.
        for (auto& other : choices_) other->setSelected(false);
      }
      ticked.setSelected(tick);
    });
    choices_.push_back(row);
    box_->addSubview(row);
  }
  // A tap only flips the button's state. PageDialog::finish reads it whichever way the dialog is
  // answered, so the wish to stop counts with Cancel as well.
  if (text.offersToStop) {
    stop_ = makeButton("\u2610 " + localized("Stop this page's dialogs"), false);
    stop_->setTitle("\u2611 " + localized("Stop this page's dialogs"), ControlStateSelected);
    stop_->setTitleFont(Font::systemFontOfSize(14));
    stop_->addTarget(ControlEventTouchUpInside, [](Control& box) { box.setSelected(!box.isSelected()); });
    box_->addSubview(stop_);
  }
  buttonRule_ = makeRule();
  box_->addSubview(buttonRule_);
  if (text.cancel) {
    cancel_ = makeButton(*text.cancel, false);
    cancel_->addTarget(ControlEventTouchUpInside, [answered](Control&) { answered(false); });
    box_->addSubview(cancel_);
    buttonDivider_ = makeRule();
    box_->addSubview(buttonDivider_);
  }
  ok_ = makeButton(text.ok, true);
  ok_->addTarget(ControlEventTouchUpInside, [answered](Control&) { answered(true); });
  box_->addSubview(ok_);
}

bool PageDialogView::textFieldShouldReturn(TextField& field) {
  // Return in a sign-in's name goes on to its password.
  if (&field == field_.get() && password_ && password_->text().empty()) {
    // Only an empty password sends Return on to its field. Return in the password's own field
    // answers OK even when that is empty.
    password_->becomeFirstResponder();
    return false;
  }
  auto keep = shared_from_this();  // the answer takes the dialog away
  auto answered = answered_;
  answered(true);
  return false;
}

std::vector<std::size_t> PageDialogView::chosen() const {
  std::vector<std::size_t> ticked;
  for (std::size_t i = 0; i < choices_.size(); ++i) {
    if (choices_[i]->isSelected()) ticked.push_back(i);
  }
  return ticked;
}

// The parts are placed first, adding up y, because the box's frame needs the total height. A view
// 250 wide gives a box of 230 and contents of 198; one 1000 wide stops at 300, and one under 140
// still gets 120.
void PageDialogView::layoutSubviews() {
  Rect area = bounds();
  double width = std::max(120.0, std::min(kWidest, area.width() - 2 * kMargin));
  double inner = width - 2 * kPadding;
  double y = kPadding;
  // A missing part takes no space, but an empty title is placed with height 0 and still costs one
  // gap.
  auto place = [&](View* view, double height) {
    if (!view) return;
    view->setFrame(Rect(kPadding, y, inner, height));
    y += height + kGap;
  };
  const std::string& title = title_->text();
  const std::string& message = message_->text();
  place(title_.get(), title.empty() ? 0 : measureText(title, kTitleStyle, inner).height);
  place(message_.get(), message.empty() ? 0 : measureText(message, kMessageStyle, inner).height);
  place(field_.get(), kFieldHeight);
  place(password_.get(), kFieldHeight);
  for (auto& row : choices_) place(row.get(), kCheckBoxHeight);
  place(stop_.get(), kCheckBoxHeight);
  // Widens the gap left after the last part to the full padding. For an alert with no title and a
  // message 17 high, y runs 16, 22, 45, then 55 at the rule and 99 for the whole box.
  y += kPadding - kGap;
  buttonRule_->setFrame(Rect(0, y, width, 0.5));
  if (cancel_) {
    cancel_->setFrame(Rect(0, y, width / 2, kButtonHeight));
    buttonDivider_->setFrame(Rect(width / 2, y, 0.5, kButtonHeight));
    ok_->setFrame(Rect(width / 2, y, width / 2, kButtonHeight));
  } else {
    ok_->setFrame(Rect(0, y, width, kButtonHeight));
  }
  y += kButtonHeight;
  // A box taller than the view starts at its top edge rather than above it, so the title stays in
  // sight.
  box_->setFrame(Rect(area.midX() - width / 2, std::max(0.0, area.midY() - y / 2), width, y));
}

}  // namespace platform
