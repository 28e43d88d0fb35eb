/*
 * Translates key input into messages written through the host. Characters, special keys and
 * modifiers are first mapped to keysyms and meet in sendKeysym(), while action keys have a message
 * of their own. Toolbar buttons and keyboard view events are dispatched onto the same senders. The
 * state kept between calls is the last modifier flags, the latches for toolbar modifier buttons
 * and one timer that repeats a held arrow until it is cancelled.
 */
#include "session/input/SessionKeys.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "session/input/KeysymTable.h"
#include "session/input/SessionInputHost.h"
#include "session/wire/ClientMessage.h"

namespace tandor {

namespace text = platform::text;

SessionKeys::SessionKeys(SessionInputHost& host) : host_(host) {}

// The timer's callback holds a bare `this`, so the timer must not outlive the object.
SessionKeys::~SessionKeys() { stopArrowTimer(); }

void SessionKeys::sendKeysym(std::uint32_t keysym, bool pressed) {
  host_.hasInteraction();
  host_.writeBytes(ClientMessage::keyEvent(pressed, keysym));
}

void SessionKeys::sendKeyPressed(std::uint32_t character, bool pressed) {
  sendKeysym(KeysymTable::keysymForCharacter(character), pressed);
}

void SessionKeys::sendSpecialKeyPressed(std::uint32_t code, bool pressed) {
  sendKeysym(KeysymTable::keysymForSpecialKey(code), pressed);
}

void SessionKeys::sendModifierPressed(std::uint32_t flag, bool pressed) {
  // A flag without a keysym sends nothing.
  if (auto keysym = KeysymTable::keysymForModifier(flag)) sendKeysym(*keysym, pressed);
}

void SessionKeys::sendActionKeyPressed(std::uint32_t code, bool pressed) {
  host_.hasInteraction();
  host_.writeBytes(ClientMessage::actionKey(pressed, code));
}

void SessionKeys::sendEscapeKey() {
  sendSpecialKeyPressed(0xFF1B, true);
  sendSpecialKeyPressed(0xFF1B, false);
}

void SessionKeys::sendTabKey() {
  sendSpecialKeyPressed(0xFF09, true);
  sendSpecialKeyPressed(0xFF09, false);
}

void SessionKeys::sendInsertKeyCode() { sendSpecialKeyPressed(0xFF63, true); }

void SessionKeys::sendDeleteKeyCode() { sendSpecialKeyPressed(0xFFFF, true); }

void SessionKeys::sendBackspaceKeyCode() { sendSpecialKeyPressed(0xFF08, true); }

void SessionKeys::sendArrowKeyCode(int arrow) {
  static constexpr std::uint32_t kArrows[] = {0xFF51, 0xFF52, 0xFF54, 0xFF53};
  // The table follows the tag order left, up, down, right, so tag 3 reads entry 2. The range check
  // keeps other values from reading outside the table.
  sendSpecialKeyPressed(arrow >= 1 && arrow <= 4 ? kArrows[arrow - 1] : 0, true);
}

void SessionKeys::sendCmdOptEsc() {
  // Written directly: this combination tells no interaction.
  for (std::uint32_t keysym : {0xFFE9u, 0xFFE7u, 0xFF1Bu}) host_.writeBytes(ClientMessage::keyEvent(true, keysym));
  // Released in the reverse order of pressing, so the modifiers are still down when the last key
  // goes up.
  for (std::uint32_t keysym : {0xFF1Bu, 0xFFE7u, 0xFFE9u}) host_.writeBytes(ClientMessage::keyEvent(false, keysym));
}

void SessionKeys::sendKeyTyped(const std::string& typed) {
  std::u16string units = text::utf8ToUtf16(typed);
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t code = units[i];
    // A surrogate pair is one character: its code point goes out as one Unicode keysym.
    if (code >= 0xD800 && code <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // Each half of the pair carries ten bits. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200
      // = 0x1F600. The extra increment skips the low half, which would otherwise be typed again as
      // a character.
      code = 0x10000 + ((code - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    }
    if (code == 10) code = 13;
    sendKeyPressed(code, true);
    sendKeyPressed(code, false);
  }
}

void SessionKeys::keyTyped(const std::string& typed) {
  if (!host_.keyboardIsFirstResponder()) return;
  host_.hasInteraction();
  host_.fixScrollIfNeeded();
  sendKeyTyped(typed);
}

// Only the upper 16 bits, where the modifier flags lie, are compared. Going from Shift (0x20000)
// to Shift with Control (0x60000) leaves 0x40000 changed, so just Control is sent as pressed.
void SessionKeys::flagsChanged(std::uint32_t flags) {
  flags &= 0xFFFF0000u;
  std::uint32_t changed = flags ^ queuedModifiers_;
  // Stored before the early return, so switching the messages on again does not send changes that
  // happened meanwhile.
  queuedModifiers_ = flags;
  if (!sendsModifierChanges_) return;
  for (std::uint32_t bit : {kModifierShift, kModifierControl, kModifierOption, kModifierCommand, kModifierCapsLock,
                            kModifierNumericPad, kModifierHelp}) {
    if (changed & bit) sendModifierPressed(bit, (flags & bit) != 0);
  }
}

// The letter has to go out between the two flag changes, so that Control is down while it is
// typed. With keyTyped the letter is dropped when the keyboard view is not first responder, but
// the flag changes still happen.
void SessionKeys::controlCombination(const std::string& letter, void (SessionKeys::*type)(const std::string&)) {
  specialkeyCtrlDown_ = true;
  flagsChanged(kModifierControl);
  (this->*type)(letter);
  specialkeyCtrlDown_ = false;
  flagsChanged(0);
}

void SessionKeys::sendControlCombination(const std::string& letter) {
  controlCombination(letter, &SessionKeys::sendKeyTyped);
}

// Arrow and Tab tags are decided first, then the title "space", then the other tags; the remaining
// titles are reached only when no tag matched. Those are compared exactly, including their padding
// blanks, so a changed label would no longer match.
void SessionKeys::specialKeyPressed(int tag, const std::string& title, const void* sender) {
  if (tag >= kKeyTagLeft && tag <= kKeyTagRight) {
    sendArrowKeyCode(tag);
    // The first press has already gone out; the timer waits 0.8 seconds before the first repeat,
    // and later ones follow at 0.1.
    startArrowTimer(kArrowRepeatDelay, std::to_string(tag));
    return;
  }
  if (tag == kKeyTagTab) {
    sendTabKey();
    return;
  }
  if (text::trimWhitespaceAndNewlines(title) == "space") {
    keyTyped(" ");
    return;
  }
  switch (tag) {
    case kKeyTagEscape: sendEscapeKey(); return;
    case kKeyTagDelete: sendDeleteKeyCode(); return;
    case kKeyTagInsert: sendInsertKeyCode(); return;
    case kKeyTagPaste: controlCombination("v", &SessionKeys::keyTyped); return;
    case kKeyTagCopy: controlCombination("c", &SessionKeys::keyTyped); return;
    case kKeyTagCut: controlCombination("x", &SessionKeys::keyTyped); return;
    case kKeyTagUndo: controlCombination("z", &SessionKeys::keyTyped); return;
    case kKeyTagRedo: controlCombination("y", &SessionKeys::keyTyped); return;
    case kKeyTagUploadImage:
      platform::NotificationCenter::defaultCenter().post(kUploadImageForDocEditorNotification, sender);
      return;
    default: break;
  }
  if (title == "  ctrl  ") {
    specialkeyCtrlDown_ = true;
  } else if (title == "  alt  ") {
    specialkeyAltDown_ = true;
  } else if (title == " fn ") {
    specialkeyFnDown_ = true;
  } else if (title == "Done") {
    host_.keyboardResignFirstResponder();
  }
}

void SessionKeys::startArrowTimer(double seconds, const std::string& tag) {
  // A timer already running (another arrow still held) stops: only one arrow repeats.
  stopArrowTimer();
  // The timer fires once, and arrowKeysRepeat() starts it again for each further repeat, which
  // allows a first delay longer than the interval.
  keyTimer_.start(seconds, false, [this, tag] { arrowKeysRepeat(tag); });
}

void SessionKeys::stopArrowTimer() { keyTimer_.stop(); }

// The timer's callback passes a string, so `tag` refers to a temporary copy and stays valid while
// the restart replaces that callback.
void SessionKeys::arrowKeysRepeat(const std::optional<std::string>& tag) {
  if (!tag) {
    stopArrowTimer();
    return;
  }
  startArrowTimer(kArrowRepeatInterval, *tag);
  sendArrowKeyCode(text::intValue(*tag));
}

void SessionKeys::cancelArrowKey() { stopArrowTimer(); }

void SessionKeys::editingStarted() { host_.fixScrollIfNeeded(); }

void SessionKeys::editingEnded() { host_.fixScrollIfNeeded(); }

// Maps the platform's direction numbers to the toolbar's arrow tags, which are ordered
// differently: 2 is right here, but up among the tags.
void SessionKeys::arrowKeyPressedWithDirection(int direction) {
  switch (direction) {
    case 2: sendArrowKeyCode(4); break;  // right
    case 3: sendArrowKeyCode(1); break;  // left
    case 4: sendArrowKeyCode(2); break;  // up
    case 5: sendArrowKeyCode(3); break;  // down
    default: break;
  }
}

void SessionKeys::deleteKeyPressed() { sendBackspaceKeyCode(); }

// Unlike keyTyped(), this does not ask whether the keyboard view is first responder, since the
// event comes from that view itself.
void SessionKeys::textInserted(const std::string& typed) { sendKeyTyped(typed); }

void SessionKeys::toggleKeyboard() {
  if (host_.keyboardIsFirstResponder()) {
    host_.keyboardResignFirstResponder();
  } else {
    host_.keyboardBecomeFirstResponder();
  }
  // Runs after the change of first responder, so the pan limits are worked out with the new
  // keyboard area.
  host_.fixScrollIfNeeded();
}

void SessionKeys::showKeyboard() {
  if (!host_.keyboardIsFirstResponder()) host_.keyboardBecomeFirstResponder();
  host_.fixScrollIfNeeded();
}

void SessionKeys::hideKeyboard() {
  if (host_.keyboardIsFirstResponder()) host_.keyboardResignFirstResponder();
  host_.fixScrollIfNeeded();
}

}  // namespace tandor
