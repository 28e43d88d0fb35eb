#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
unsigned utf16Length(std::string_view s) { return static_cast<unsigned>(text::utf8ToUtf16(s).size()); }
}  // namespace

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(*this))) return false;
  if (!Control::becomeFirstResponder()) return false;
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  return true;
}

void TextField::insertText(const std::string& text) {
  if (text == "\n") {
    if (!delegate_ || delegate_->textFieldShouldReturn(*this)) sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return;
  }
  replace(text_.size(), text);
}

void TextField::deleteBackward() {
  if (text_.empty()) return;
  // Back to the start of the last UTF-8 character.
  std::size_t start = text_.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text_[start]) & 0xC0) == 0x80) --start;
  replace(start, "");
}

void TextField::replace(std::size_t byteStart, const std::string& replacement) {
  std::string_view before(text_.data(), byteStart);
  TextSpan range{utf16Length(before), utf16Length(std::string_view(text_).substr(byteStart))};
  if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement)) return;
  text_ = text_.substr(0, byteStart) + replacement;
  setNeedsDisplay();
  auto keep = shared_from_this();
  sendActionsForControlEvents(ControlEventEditingChanged);
  NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
}

void TextField::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  switch (borderStyle_) {
    case TextBorderStyle::None: break;
    case TextBorderStyle::Line: canvas.strokeRect(b, look::kText); break;
    case TextBorderStyle::Bezel:
      canvas.fillRect(b, look::kWhite);
      canvas.strokeRect(b, look::kSecondaryText, 1.5);
      break;
    case TextBorderStyle::RoundedRect:
      canvas.fillRoundedRect(b, look::kCornerRadius, look::kWhite);
      canvas.strokeRoundedRect(b, look::kCornerRadius, look::kSeparator);
      break;
  }
  double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  Rect area(b.minX() + inset, b.minY(), std::max(0.0, b.width() - 2 * inset), b.height());
  Color color = isEnabled() ? look::kText : look::faded(look::kText);
  // Secure entry shows one dot per character.
  std::string shown;
  if (secure_) {
    for (char c : text_) {
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) shown += "\u2022";
    }
  } else {
    shown = text_;
  }
  TextStyle style{Font::systemFontOfSize(fontSize_), color, TextAlignment::Left, 1, LineBreakMode::TruncatingHead};
  if (shown.empty()) {
    style.color = look::kPlaceholder;
    canvas.drawText(placeholder_, area, style);
  } else {
    canvas.drawText(shown, area, style);
  }
  if (isFirstResponder()) {
    double x = std::min(area.minX() + (shown.empty() ? 0 : measureText(shown, style).width) + 1, area.maxX() - 1);
    double h = fontSize_ * 1.2;
    canvas.fillRect(Rect(x, b.midY() - h / 2, 2, h), look::kTint);
  }
}

}  // namespace platform
