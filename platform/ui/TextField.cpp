#include "platform/ui/TextField.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"

namespace platform {
namespace {
unsigned utf16Length(std::string_view s) { return static_cast<unsigned>(text::utf8ToUtf16(s).size()); }
}  // namespace

bool TextField::becomeFirstResponder() {
  if (isFirstResponder()) return true;
  if (!canBecomeFirstResponder() || (delegate_ && !delegate_->textFieldShouldBeginEditing(*this))) return false;
  if (!Control::becomeFirstResponder()) return false;
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  sendActionsForControlEvents(ControlEventEditingDidBegin);
  return true;
}

bool TextField::resignFirstResponder() {
  if (!isFirstResponder()) return true;
  if (delegate_ && !delegate_->textFieldShouldEndEditing(*this)) return false;
  Control::resignFirstResponder();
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
  auto keep = shared_from_this();
  sendActionsForControlEvents(ControlEventEditingChanged);
  NotificationCenter::defaultCenter().post(UITextFieldTextDidChangeNotification, this);
}

}  // namespace platform
