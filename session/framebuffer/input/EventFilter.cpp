/*
 * Turns pointer, key and modifier input into calls on the connection, keeping their order. Input
 * operations append to the pending queue and flush it at once; sendEvent hands each event to a
 * handler that updates the pressed state and drops a release of anything not down. Pointer moves
 * bypass the queue: the latest one is held until it is urgent, its timer fires, or a key or
 * modifier needs it sent first. At the session's end synthesizeRemainingEvents must be followed by
 * a flush while the connection is still set.
 */
#include "session/framebuffer/input/EventFilter.h"

#include <cmath>
#include <cwctype>

#include "platform/foundation/Text.h"
#include "session/framebuffer/input/RFBInputTarget.h"

namespace tandor {

namespace {
// When several modifiers change in one call, their events go out in this order.
constexpr std::uint32_t kModifierOrder[] = {kModifierShift,    kModifierControl,    kModifierOption, kModifierCommand,
                                            kModifierCapsLock, kModifierNumericPad, kModifierHelp};
// Caps lock, numeric pad and help are not among the releases made up at the end.
constexpr std::uint32_t kReleasedAtEnd[] = {kModifierShift, kModifierControl, kModifierOption, kModifierCommand};
constexpr std::uint16_t kLineFeed = 10;
constexpr std::uint16_t kCarriageReturn = 13;
}  // namespace

void EventFilter::queueAndFlush(const QueuedEvent& event) {
  pendingEvents_.push_back(event);
  sendAllPendingQueueEntriesNow();
}

void EventFilter::sendAllPendingQueueEntriesNow() {
  // Sending may reach the connection, which may end the session and synthesise releases into
  // this queue: take the events one at a time.
  while (!pendingEvents_.empty()) {
    // The event is copied and popped before it is sent, so a nested flush neither repeats it nor
    // leaves a dangling reference.
    QueuedEvent event = pendingEvents_.front();
    pendingEvents_.pop_front();
    sendEvent(event);
  }
}

void EventFilter::queueMouse(bool down, int button, platform::Point p) {
  // With (100, 100) last sent, a press at (104, 97) goes out at (100, 100), while one at (105,
  // 100) keeps its place and becomes the new reference. A press and release with a little jitter
  // thus land on the same point.
  if (std::fabs(p.x - lastSentMousePoint_.x) < 5 && std::fabs(p.y - lastSentMousePoint_.y) < 5) {
    p = lastSentMousePoint_;
  } else {
    lastSentMousePoint_ = p;
  }
  queueAndFlush(QueuedEvent::mouse(down, button, p));
}

void EventFilter::wheel(int button, platform::Point p) {
  queueMouse(true, button, p);
  queueMouse(false, button, p);
}

void EventFilter::mouseMoved(platform::Point p) {
  mouseTimer_.stop();
  // Distance is measured from the last sent position, so slow drift adds up: from x = 100, moves
  // to 101 and 102 wait and 103 goes at once. After ten deferrals the eleventh small move is sent
  // regardless; the timer does not reset that count.
  const bool urgent = std::fabs(p.x - lastSentMousePoint_.x) >= 3 || std::fabs(p.y - lastSentMousePoint_.y) >= 3 ||
                      deferredSmallMoves_ == kMaxDeferredMoves;
  deferredSmallMoves_ = urgent ? 0 : deferredSmallMoves_ + 1;
  lastMousePoint_ = p;
  unsentMouseMoveExists_ = true;
  if (urgent) {
    sendUnpublishedMouseMove();
  } else {
    // The timer was stopped above, so each small move starts the delay afresh.
    mouseTimer_.start(kMouseMoveDelay, false, [this] { sendUnpublishedMouseMove(); });
  }
}

void EventFilter::sendUnpublishedMouseMove() {
  if (!unsentMouseMoveExists_) return;
  // Cleared before the connection is called, so a nested call finds nothing left to send.
  unsentMouseMoveExists_ = false;
  mouseTimer_.stop();
  lastSentMousePoint_ = lastMousePoint_;
  if (connection_) connection_->mouseAtButtons(lastMousePoint_, pressedButtons_);
}

void EventFilter::clearUnpublishedMouseMove() {
  unsentMouseMoveExists_ = false;
  mouseTimer_.stop();
}

void EventFilter::keyTyped(const std::string& utf8) {
  // A character outside the 16-bit range arrives as two surrogate units, each pressed and released
  // by itself.
  for (char16_t unit : platform::text::utf8ToUtf16(utf8)) {
    auto c = static_cast<std::uint16_t>(unit == kLineFeed ? kCarriageReturn : unit);
    queueAndFlush(QueuedEvent::key(true, c, c));
    queueAndFlush(QueuedEvent::key(false, c, c));
  }
}

void EventFilter::sendActionKeyPressed(std::int32_t code, bool pressed) {
  auto c = static_cast<std::uint16_t>(code & 0xFFFF);
  queueAndFlush(QueuedEvent::key(pressed, c, c));
}

void EventFilter::flagsChanged(std::uint32_t flags) {
  // The low 16 bits are dropped, so a change there alone queues nothing. The XOR leaves only what
  // differs from the last call: going from shift to shift plus command queues just a command
  // press.
  const std::uint32_t newFlags = flags & ~0xFFFFu;
  const std::uint32_t changed = newFlags ^ queuedModifiers_;
  queuedModifiers_ = newFlags;
  for (std::uint32_t flag : kModifierOrder) {
    if (changed & flag) queueAndFlush(QueuedEvent::modifierEvent((newFlags & flag) != 0, flag));
  }
}

void EventFilter::synthesizeRemainingEvents() {
  if (pressedButtons_ != 0) {
    // Releases for all seven buttons are queued and sendPointer drops those not down: with mask 5
    // only buttons 1 and 3 go out, as masks 4 and then 0.
    for (int button = 1; button <= 7; ++button) pendingEvents_.push_back(QueuedEvent::mouse(false, button, {0, 0}));
  }
  // Keys leave pressedKeys_ only when these events are sent, so the set does not change during
  // this loop.
  for (std::uint16_t key : pressedKeys_) pendingEvents_.push_back(QueuedEvent::key(false, key, key));
  if (pressedModifiers_ != 0) {
    for (std::uint32_t flag : kReleasedAtEnd) pendingEvents_.push_back(QueuedEvent::modifierEvent(false, flag));
  }
}

void EventFilter::sendEvent(const QueuedEvent& event) {
  // Without a connection the event is dropped and the pressed state stays as it was, though the
  // flush still empties the queue.
  if (!connection_) return;
  using Type = QueuedEvent::Type;
  switch (event.type) {
    case Type::MouseDown:
    case Type::MouseUp: sendPointer(event); break;
    case Type::KeyDown:
    case Type::KeyUp: sendKey(event); break;
    case Type::ModifierDown:
    case Type::ModifierUp: sendModifier(event); break;
    case Type::Ping: connection_->sendPing(); break;
    case Type::Tab: connection_->sendTabKey(); break;
    case Type::Esc: connection_->sendEscapeKey(); break;
    case Type::Delete: connection_->sendDeleteKeyCode(); break;
    case Type::Backspace: connection_->sendBackspaceKeyCode(); break;
    case Type::SpecialKey: connection_->sendArrowKeyCode(event.modifier); break;
  }
}

void EventFilter::sendPointer(const QueuedEvent& event) {
  // Button n owns bit n - 1, so button 3 gives mask 4; button must be at least 1 for the shift to
  // be valid.
  const std::uint32_t bit = 1u << (event.button - 1);
  const std::uint32_t mask =
      event.type == QueuedEvent::Type::MouseDown ? pressedButtons_ | bit : pressedButtons_ & ~bit;
  if (mask == pressedButtons_) return;
  pressedButtons_ = mask;
  // The button message carries its own position; a held move sent after it would take the pointer
  // back to an older place.
  clearUnpublishedMouseMove();
  connection_->mouseAtButtons(event.location, mask);
}

void EventFilter::sendKey(const QueuedEvent& event) {
  // Caps lock takes precedence over shift and upper-cases the plain character, 97 becoming 65.
  std::uint16_t value = event.characterIgnoringModifiers;
  if (pressedModifiers_ & kModifierCapsLock) {
    value = static_cast<std::uint16_t>(std::towupper(event.characterIgnoringModifiers));
  } else if (pressedModifiers_ & kModifierShift) {
    value = event.character;
  }
  if (event.type == QueuedEvent::Type::KeyDown) {
    sendUnpublishedMouseMove();
    // The set holds the unmodified character, so a release still finds its press when shift or
    // caps lock changed in between.
    pressedKeys_.insert(event.characterIgnoringModifiers);
    connection_->sendKeyPressed(value, true);
    return;
  }
  if (!pressedKeys_.erase(event.characterIgnoringModifiers)) return;
  sendUnpublishedMouseMove();
  connection_->sendKeyPressed(value, false);
}

void EventFilter::sendModifier(const QueuedEvent& event) {
  if (event.type == QueuedEvent::Type::ModifierDown) {
    sendUnpublishedMouseMove();
    pressedModifiers_ |= event.modifier;
    connection_->sendModifierPressed(event.modifier, true);
    return;
  }
  // This also filters the made-up releases, which are queued for all four modifiers once any
  // modifier is down.
  if (!(pressedModifiers_ & event.modifier)) return;
  sendUnpublishedMouseMove();
  pressedModifiers_ &= ~event.modifier;
  connection_->sendModifierPressed(event.modifier, false);
}

}  // namespace tandor
