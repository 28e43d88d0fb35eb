/*
 * Edits one line of UTF-8 text with a selection kept as two byte offsets, equal when there is only
 * a caret. Typed text and deletions go through replace, which asks the delegate, rewrites the
 * text, moves the caret and then reports the change; setText goes around that path. Gaining and
 * losing first responder ask the delegate before the base class acts, and tell it afterwards.
 * Drawing turns the same byte offsets into positions by measuring the text before them.
 */
#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {
namespace {
// The delegate's range counts UTF-16 units while the field counts bytes: an emoji of 4 bytes in
// UTF-8 is 2 units here.
unsigned utf16Length(std::string_view s) { return static_cast<unsigned>(text::utf8ToUtf16(s).size()); }
}  // namespace

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(*this))) return false;
  if (!Control::becomeFirstResponder()) return false;
  // Saved only once the base class has accepted, since Escape restores it; a refused attempt
  // leaves the earlier copy alone.
  textBeforeEditing_ = text_;
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  // A refusal here also stops another view from taking over, because View::becomeFirstResponder
  // gives up when the current responder will not resign.
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidEnd);
  return true;
}

void TextField::setText(const std::string& text) {
  changeShown(text_, text);
  placeCaret(text_.size());
}

void TextField::placeCaret(std::size_t at) {
  selectionStart_ = selectionEnd_ = std::min(at, text_.size());
  setNeedsDisplay();
}

void TextField::selectAll() {
  selectionStart_ = 0;
  selectionEnd_ = text_.size();
  setNeedsDisplay();
}

std::string TextField::selectedText() {
  if (secure_) return {};  // a password is never copied
  // The start is never after the end: placeCaret makes them equal and selectAll spans from 0, so
  // the subtraction cannot wrap.
  return text_.substr(selectionStart_, selectionEnd_ - selectionStart_);
}

// Back or on to the start of the neighbouring UTF-8 character.
std::size_t TextField::previousCharacter(std::size_t from) const {
  if (from == 0) return 0;
  // Continuation bytes have the form 10xxxxxx and are skipped. In "aé" (bytes 61 C3 A9), going
  // back from 3 tries 2, a continuation byte, and stops at 1.
  std::size_t at = from - 1;
  while (at > 0 && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) --at;
  return at;
}

std::size_t TextField::nextCharacter(std::size_t from) const {
  if (from >= text_.size()) return text_.size();
  std::size_t at = from + 1;
  while (at < text_.size() && (static_cast<unsigned char>(text_[at]) & 0xC0) == 0x80) ++at;
  return at;
}

void TextField::insertText(const std::string& text) {
  if (text == "\n") {
    // Return changes neither the text nor the responder state by itself; a delegate that answers
    // false also holds back the event.
    if (!delegate_ || delegate_->textFieldShouldReturn(*this))
      sendActionsForControlEvents(ControlEventEditingDidEndOnExit);
    return;
  }
  replace(selectionStart_, selectionEnd_, text);
}

void TextField::deleteBackward() {
  if (selectionStart_ != selectionEnd_) {
    replace(selectionStart_, selectionEnd_, "");
  } else if (selectionStart_ > 0) {
    // At offset 0 with no selection nothing happens, and the delegate is not asked.
    replace(previousCharacter(selectionStart_), selectionStart_, "");
  }
}

void TextField::deleteForward() {
  if (selectionStart_ != selectionEnd_) {
    replace(selectionStart_, selectionEnd_, "");
  } else if (selectionEnd_ < text_.size()) {
    replace(selectionEnd_, nextCharacter(selectionEnd_), "");
  }
}

bool TextField::keyDown(const std::string& key, KeyModifiers modifiers) {
  bool selected = selectionStart_ != selectionEnd_;
  if (modifiers.control && (key == "a" || key == "A")) {
    selectAll();
  } else if (key == "Enter") {
    insertText("\n");
  } else if (key == "Backspace") {
    deleteBackward();
  } else if (key == "Delete") {
    deleteForward();
  } else if (key == "ArrowLeft") {
    // A selection collapses to its start; otherwise the caret moves one character.
    placeCaret(selected ? selectionStart_ : previousCharacter(selectionStart_));
  } else if (key == "ArrowRight") {
    placeCaret(selected ? selectionEnd_ : nextCharacter(selectionEnd_));
  } else if (key == "Home" || key == "ArrowUp") {
    placeCaret(0);
  } else if (key == "End" || key == "ArrowDown") {
    placeCaret(text_.size());
  } else if (key == "Escape") {
    // The edit is called off: the text it started from comes back and editing ends.
    setText(textBeforeEditing_);
    resignFirstResponder();
  } else {
    return false;
  }
  return true;
}

void TextField::replace(std::size_t start, std::size_t end, const std::string& replacement) {
  std::string_view before(text_.data(), start);
  // For "éa" with the a selected, bytes [2, 3) become location 1, length 1.
  TextSpan range{utf16Length(before), utf16Length(std::string_view(text_).substr(start, end - start))};
  if (delegate_ && !delegate_->textFieldShouldChangeCharactersInRangeReplacementString(*this, range, replacement))
    return;
  text_ = text_.substr(0, start) + replacement + text_.substr(end);
  placeCaret(start + replacement.size());
  // An action handler may drop the last owner of this field; the extra reference keeps `this`
  // valid for the post below.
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
  // Bordered styles lose 7 points on each side: a width of 100 leaves 86, and a field narrower
  // than 14 gets an empty area instead of a negative width.
  double inset = borderStyle_ == TextBorderStyle::None ? 0 : 7;
  Rect area(b.minX() + inset, b.minY(), std::max(0.0, b.width() - 2 * inset), b.height());
  Color color = isEnabled() ? look::kText : look::faded(look::kText);
  // Secure entry shows one dot per character.
  auto shownOf = [&](std::string_view part) {
    if (!secure_) return std::string(part);
    std::string dots;
    for (char c : part) {
      // Only bytes that begin a character count, so the two bytes of é give one dot.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) dots += "\u2022";
    }
    return dots;
  };
  std::string shown = shownOf(text_);
  TextStyle style{Font::systemFontOfSize(fontSize_), color, TextAlignment::Left, 1, LineBreakMode::TruncatingHead};
  double h = fontSize_ * 1.2;
  auto xAt = [&](std::size_t byte) {
    std::string before = shownOf(std::string_view(text_).substr(0, byte));
    // The prefix is measured in the form it is shown, so the caret lines up with dots too. The cap
    // holds it at the right edge when the text is wider than the field.
    return std::min(area.minX() + (before.empty() ? 0 : measureText(before, style).width), area.maxX() - 1);
  };
  bool editing = isFirstResponder() || showsEditing_;
  if (editing && selectionStart_ != selectionEnd_) {
    double from = xAt(selectionStart_), to = xAt(selectionEnd_);
    // Filled before the text is drawn, or it would cover the glyphs.
    canvas.fillRect(Rect(from, b.midY() - h / 2, to - from + 1, h), look::kSelection);
  }
  if (shown.empty()) {
    style.color = look::kPlaceholder;
    canvas.drawText(placeholder_, area, style);
  } else {
    canvas.drawText(shown, area, style);
  }
  if (editing && selectionStart_ == selectionEnd_) {
    canvas.fillRect(Rect(xAt(selectionStart_) + 1, b.midY() - h / 2, 2, h), look::kTint);
  }
}

}  // namespace platform
