/*
 * Turns key bar buttons, captured typing and game keys into calls on whichever session view
 * target_ answers at that moment; with no session nothing is sent. Ctrl, Alt and Fn only set flags
 * in specialKeyPressed, and textChanged spends them around the next typed text. The capture field
 * has to hold the sentinel between edits, so both startCapturing and textChanged write it back.
 */
#include "browser/session/SessionKeyInput.h"

#include <iterator>

#include "common/CommonUtils.h"
#include "platform/foundation/Text.h"
#include "session/SessionEngine.h"
#include "session/framebuffer/UIFlashViewBrowser.h"

namespace tandor {

namespace {

std::string trimmedTitle(const platform::Button& button) {
  return platform::text::trimWhitespaceAndNewlines(button.titleForState(platform::ControlStateNormal));
}

// The text after the field's first character (the sentinel).
std::string afterFirstCharacter(const std::string& text) {
  // Skips UTF-8 continuation bytes (10xxxxxx) so that a first character of several bytes goes as a
  // whole: " ab" gives "ab". The std::min covers empty text, where next is 1 and substr would
  // throw.
  std::size_t next = 1;
  while (next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) ++next;
  return text.substr(std::min(next, text.size()));
}

}  // namespace

void SessionKeyInput::specialKeyPressed(const platform::Button& item) {
  auto* session = target_();
  // Tab, Space and Esc are matched with outer blanks trimmed; Del, Ctrl, Alt, Fn and Done must
  // match exactly, padding included. The arrow tags are tested before the modifier titles, so a
  // modifier or Done button must not carry a tag from 1 to 4.
  const std::string title = item.titleForState(platform::ControlStateNormal);
  const std::string trimmed = platform::text::trimWhitespaceAndNewlines(title);
  if (trimmed == kKeyBarTab) {
    if (session) session->tabKeyTyped();
  } else if (trimmed == kKeyBarSpace) {
    // The framebuffer engine's view takes a blank through keyTyped, the other through
    // sendKeyTyped. The cast of a null session gives null, so that case falls to the next test.
    if (dynamic_cast<UIFlashViewBrowser*>(session)) {
      session->keyTyped(" ");
    } else if (session) {
      session->sendKeyTyped(" ");
    }
  } else if (trimmed == kKeyBarEsc) {
    if (session) session->escKeyTyped();
  } else if (title == kKeyBarDel) {
    if (session) session->delKeyTyped();
  } else if (item.tag() >= 1 && item.tag() <= 4) {
    if (session) session->specialKeyTyped(item.tag());
  } else if (title == kKeyBarCtrl) {
    // A second press leaves the latch set. It is cleared in textChanged once text has gone to a
    // session; a Backspace does not use it up.
    ctrlDown_ = true;
  } else if (title == kKeyBarAlt) {
    altDown_ = true;
  } else if (title == kKeyBarFn) {
    fnDown_ = true;
  } else if (title == kKeyBarDone) {
    if (field_) field_->resignFirstResponder();
  }
}

void SessionKeyInput::typeDesktopKey(std::uint32_t character) {
  auto* session = target_();
  if (!session) return;
  session->resetInterationTimer();
  // The code becomes a single UTF-16 unit, so it must fit in 16 bits: 0xF700 is typed as the UTF-8
  // bytes EF 9C 80.
  session->keyTyped(platform::text::utf16ToUtf8(std::u16string(1, static_cast<char16_t>(character))));
}

void SessionKeyInput::textChanged() {
  if (!field_) return;
  // Listening stops while the field is rewritten below, so that putting the sentinel back cannot
  // be taken for typing.
  observeCapturedTyping(false);
  auto& field = *field_;
  auto* session = target_();
  if (session && !field.text().empty()) {
    const std::pair<bool*, std::uint32_t> latches[] = {
        {&ctrlDown_, kCtrlMask}, {&altDown_, kAltMask}, {&fnDown_, kFnMask}};
    // The flags are the modifiers held at each moment, so latched keys stay down together
    // around the text and come up in the reverse order.
    std::uint32_t flags = 0;
    // With Ctrl and Alt latched the session gets 0x40000, then 0xC0000, then the text, then
    // 0x40000 and finally 0.
    for (const auto& [down, mask] : latches) {
      if (!*down) continue;
      flags |= mask;
      session->flagsChanged(flags);
    }
    session->resetInterationTimer();
    session->keyTyped(afterFirstCharacter(field.text()));
    for (auto latch = std::rbegin(latches); latch != std::rend(latches); ++latch) {
      if (!*latch->first) continue;
      flags &= ~latch->second;
      session->flagsChanged(flags);
      *latch->first = false;
    }
  } else if (session) {
    session->backspaceKeyTyped();
  }
  // Runs without a session too: the typed text is then dropped and the field is ready for the next
  // key.
  field.setText(kCaptureSentinel);
  observeCapturedTyping(true);
}

void SessionKeyInput::observeCapturedTyping(bool observe) {
  // Asking to observe without a field also ends any listening.
  if (!observe || !field_) {
    capturedTypingObserver_.reset();
    return;
  }
  capturedTypingObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::UITextFieldTextDidChangeNotification, field_.get(), [this](auto&) { textChanged(); });
}

void SessionKeyInput::startCapturing() {
  if (field_) field_->setText(kCaptureSentinel);
  observeCapturedTyping(true);
}

void SessionKeyInput::typeGameKey(const platform::Button& key, bool pressed) {
  auto* session = target_();
  const std::string title = key.titleForState(platform::ControlStateNormal);
  // A key without a title has no character to send.
  if (!session || title.empty()) return;
  if (framebufferEngineChosen()) {
    // This engine types the title on the press; the release would type it a second time.
    if (pressed) session->keyTyped(title);
    return;
  }
  // Only the first UTF-16 unit of the untrimmed title is sent: "W" goes as 0x57, once down and
  // once up.
  session->sendActionKeyPressed(platform::text::utf8ToUtf16(title).front(), pressed);
}

void SessionKeyInput::sendSpecialGameKey(const platform::Button& key, bool pressed) {
  auto* session = target_();
  if (!session) return;
  static const char* const kArrowNames[] = {"left", "up", "down", "right"};
  // Tags count from 1, so tag 3 picks index 2, "down". Any other tag falls back to the title
  // without its padding.
  const std::string name = key.tag() >= 1 && key.tag() <= 4 ? kArrowNames[key.tag() - 1] : trimmedTitle(key);
  session->sendActionKeyPressed(CommonUtils::getKeyValue(name), pressed);
}

}  // namespace tandor
