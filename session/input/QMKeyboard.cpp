/*
 * Turns what the system keyboard does to a small local UTF-16 text into delegate calls, so that
 * edits can be replayed elsewhere. Becoming first responder resets that text, the row and the
 * selected and marked ranges; resigning drops the text. The platform's text calls arrive with
 * opaque positions and ranges, which are cast to this view's own types and cut to the local text
 * before they index it. Keyboard notifications run beside this path: they place the accessory view
 * and update the covered area, without touching the text.
 */
#include "session/input/QMKeyboard.h"

#include <algorithm>

#include "platform/foundation/Text.h"
#include "platform/ui/Keyboard.h"
#include "session/input/DesktopSessionKeys.h"

namespace tandor {

namespace text = platform::text;
using platform::Rect;
using platform::TextLayoutDirection;
using platform::TextSpan;

namespace {

// The cast gives null both for a null handle and for a position of another class, so callers test
// one result for both cases.
std::shared_ptr<QMTextPosition> asPosition(const platform::TextInput::Position& position) {
  return std::dynamic_pointer_cast<QMTextPosition>(position);
}

std::shared_ptr<QMTextRange> asRange(const platform::TextInput::Range& range) {
  return std::dynamic_pointer_cast<QMTextRange>(range);
}

// Down counts as forward together with Right, and Up as backward together with Left, so vertical
// directions pick an end of a range the way horizontal ones do.
bool forward(TextLayoutDirection d) { return d == TextLayoutDirection::Right || d == TextLayoutDirection::Down; }
bool backward(TextLayoutDirection d) { return d == TextLayoutDirection::Left || d == TextLayoutDirection::Up; }

}  // namespace

QMKeyboard::QMKeyboard() : View(Rect()) {
  setHidden(true);
  auto& center = platform::NotificationCenter::defaultCenter();
  // Frame changes and the keyboard's appearance share one handler, because both need the same
  // placement worked out from the keyboard's end frame.
  auto shown = [this](const platform::Notification& n) { keyboardShown(n); };
  frameObserver_ = center.addObserver(platform::UIKeyboardDidChangeFrameNotification, shown);
  shownObserver_ = center.addObserver(platform::UIKeyboardDidShowNotification, shown);
  hiddenObserver_ = center.addObserver(platform::UIKeyboardDidHideNotification,
                                       [this](const platform::Notification& n) { keyboardHidden(n); });
}

// The notification callbacks hold a bare `this`, so the observer tokens are dropped first, before
// the accessory view that the callbacks use.
QMKeyboard::~QMKeyboard() {
  frameObserver_.reset();
  shownObserver_.reset();
  hiddenObserver_.reset();
  theAccessoryView_.reset();
}

// The stored rectangle may be set while this view is not first responder, for instance by a late
// hide notification, so the responder state decides whether it is reported.
Rect QMKeyboard::keyboardBounds() const { return isFirstResponder() ? keyboardBounds_ : Rect(); }

std::optional<std::string> QMKeyboard::text() const {
  if (!text_) return std::nullopt;
  return text::utf16ToUtf8(*text_);
}

// Creates the text on demand, so input that arrives while the view is not first responder still
// has a string to go into; it then starts empty, without the blank.
std::u16string& QMKeyboard::textStorage() {
  if (!text_) text_.emplace();
  return *text_;
}

// Needs an accessory view; the callers check for one. In a superview of 1024 by 768, a toolbar 44
// high gets the frame (0, 724, 1024, 44). Without a superview the frame stays as it is and is
// returned unchanged.
Rect QMKeyboard::placeAccessoryAtBottom() {
  View* parent = superview();
  Rect frame = theAccessoryView_->frame();
  if (parent) {
    double height = frame.height();
    frame = Rect(0, parent->frame().height() - height, parent->frame().width(), height);
    theAccessoryView_->setFrame(frame);
  }
  return frame;
}

bool QMKeyboard::becomeFirstResponder() {
  // A repeated call must not reset the text or announce a second start of editing.
  if (isFirstResponder()) return true;
  if (theAccessoryView_) {
    theAccessoryView_->removeFromSuperview();
    theAccessoryView_->setHidden(false);
    // The frame is set before the view is added, so the toolbar enters the superview already in
    // place.
    Rect frame = placeAccessoryAtBottom();
    if (View* parent = superview()) parent->addSubview(theAccessoryView_);
    keyboardBounds_ = frame;
  } else {
    keyboardBounds_ = Rect();
  }
  text_ = u" ";
  currentRow_ = 0;
  currentedMarkedText_.reset();
  selectedRange_ = {0, 0};
  markedRange_ = {0, 0};
  // The delegate is told after the state is reset and before the base class takes over, so it sees
  // the fresh text and ranges.
  if (theDelegate_) theDelegate_->editingStarted(*this);
  return View::becomeFirstResponder();
}

bool QMKeyboard::resignFirstResponder() {
  if (theAccessoryView_) {
    theAccessoryView_->setHidden(true);
    theAccessoryView_->removeFromSuperview();
  }
  // Dropping the text, rather than emptying it, is what makes text() answer nullopt after editing
  // ends.
  text_.reset();
  keyboardBounds_ = Rect();
  if (theDelegate_) theDelegate_->editingEnded(*this);
  return View::resignFirstResponder();
}

void QMKeyboard::keyboardShown(const platform::Notification& notification) {
  if (!isFirstResponder()) return;
  Rect screenFrame =
      platform::Keyboard::rectFromUserInfo(notification.userInfo, platform::UIKeyboardFrameEndUserInfoKey);
  // Screen coordinates are the window's (the window covers the screen); then this view's.
  Rect k(convertPointFromView(screenFrame.origin, nullptr), screenFrame.size);
  if (!theAccessoryView_) {
    keyboardBounds_ = k;
    return;
  }
  double accessoryHeight = theAccessoryView_->frame().height();
  // The line above which a keyboard counts as undocked is the toolbar's top edge when it sits at
  // the bottom. With a superview 768 high and a toolbar of 44 it is 724: a keyboard ending at 600
  // is undocked, one ending at 768 is docked.
  double bottomLine = (superview() ? superview()->frame().height() : 0) - accessoryHeight;
  if (k.maxY() <= bottomLine) {
    // Not docked at the bottom (split or undocked): the toolbar stays at the bottom.
    keyboardBounds_ = placeAccessoryAtBottom();
    return;
  }
  // The toolbar sits directly on the keyboard and the covered area is the union of both. A docked
  // keyboard at y 468 with height 300 and a toolbar of 44 puts the toolbar at y 424 and gives a
  // covered height of 344.
  Rect accessory(k.minX(), k.minY() - accessoryHeight, k.width(), accessoryHeight);
  theAccessoryView_->setFrame(accessory);
  keyboardBounds_ = Rect(accessory.minX(), accessory.minY(), k.width(), k.height() + accessoryHeight);
}

void QMKeyboard::keyboardHidden(const platform::Notification&) {
  // With a hardware keyboard the toolbar stays, at the bottom, while this view is first responder.
  keyboardBounds_ = theAccessoryView_ ? placeAccessoryAtBottom() : Rect();
}

bool QMKeyboard::hasText() const { return text_ && !text_->empty(); }

// Appends at the end whatever the selection is, which agrees with selectedTextRange() reporting
// the caret there. The delegate gets the original UTF-8 string.
void QMKeyboard::insertText(const std::string& inserted) {
  textStorage() += text::utf8ToUtf16(inserted);
  if (theDelegate_) theDelegate_->textInsertedWithText(*this, inserted);
}

// Only reports the key. The local text is left uncut, so repeated deletes do not use up the
// leading blank and hasText() keeps its answer.
void QMKeyboard::deleteBackward() {
  if (theDelegate_) theDelegate_->deleteKeyPressed(*this);
}

// Returns whether the key was used. Printable characters are not handled here unless
// desktopSessionKey knows them; they come in through typeText().
bool QMKeyboard::keyDown(const std::string& key, platform::KeyModifiers) {
  if (key == "Backspace") {
    deleteBackward();
  } else if (key == "Enter") {
    insertText("\n");
  } else if (auto character = desktopSessionKey(key)) {
    if (theDelegate_) theDelegate_->desktopKeyPressed(*this, *character);
  } else {
    return false;
  }
  return true;
}

// The location is cut first, so `length - location` cannot wrap below zero, and the span's length
// is compared with what remains instead of being added to the location, which could overflow. For
// a text of one unit, {0, 9} becomes {0, 1} and {5, 3} becomes {1, 0}.
TextSpan QMKeyboard::clamped(TextSpan span) const {
  auto length = static_cast<unsigned>(text_ ? text_->size() : 0);
  unsigned location = std::min(span.location, length);
  return {location, std::min(span.length, length - location)};
}

// Cutting the span first keeps std::u16string::replace from throwing on a location past the end;
// such a span appends instead. An empty span inserts.
void QMKeyboard::replaceSpan(TextSpan span, const std::u16string& replacement) {
  TextSpan cut = clamped(span);
  textStorage().replace(cut.location, cut.length, replacement);
}

// A null or foreign range reads as {0, 0} and gives an empty string. Negative values are raised to
// 0 before the cast, since they would otherwise become huge unsigned numbers.
std::string QMKeyboard::textInRange(const Range& range) const {
  auto r = asRange(range);
  int location = r ? std::max(r->location(), 0) : 0;
  int length = r ? std::max(r->length(), 0) : 0;
  TextSpan cut = clamped({static_cast<unsigned>(location), static_cast<unsigned>(length)});
  if (!text_) return "";
  return text::utf16ToUtf8(text_->substr(cut.location, cut.length));
}

void QMKeyboard::replaceRangeWithText(const Range& range, const std::string& replacement) {
  auto r = asRange(range);
  int location = r ? std::max(r->location(), 0) : 0;
  int length = r ? std::max(r->length(), 0) : 0;
  // A range reaching past the dummy text is cut at its end: only what exists is replaced.
  TextSpan cut = clamped({static_cast<unsigned>(location), static_cast<unsigned>(length)});
  // The delegate has no replace event, so a replacement is played as one delete per UTF-16 unit
  // removed, followed by the new text. Correcting " teh" at {1, 3} to "the" sends three deletes
  // and then "the"; the deletes must come first.
  for (unsigned i = 0; i < cut.length; ++i) {
    if (theDelegate_) theDelegate_->deleteKeyPressed(*this);
  }
  replaceSpan(cut, text::utf8ToUtf16(replacement));
  if (theDelegate_) theDelegate_->textInsertedWithText(*this, replacement);
}

// Reports an empty range at the end of the text, not selectedRange_. With only the leading blank
// present that is location 1, length 0.
platform::TextInput::Range QMKeyboard::selectedTextRange() const {
  auto length = static_cast<unsigned>(text_ ? text_->size() : 0);
  return QMTextRange::indexedRangeWithRangeAndRow({length, 0}, currentRow_);
}

void QMKeyboard::setSelectedTextRange(const Range& range) {
  auto r = asRange(range);
  if (!r) return;
  selectedRange_ = r->range();
  // A change of row is turned into vertical arrow presses. From row 2 to row 4 gives two Down
  // presses; from row 2 to row 1 the difference is -1, so the first loop is skipped and one Up is
  // sent. Storing the new row afterwards keeps the next difference relative to it.
  int rows = r->row() - currentRow_;
  for (int i = 0; i < rows; ++i) {
    if (theDelegate_) theDelegate_->arrowKeyPressedWithDirection(*this, static_cast<int>(TextLayoutDirection::Down));
  }
  for (int i = 0; i < -rows; ++i) {
    if (theDelegate_) theDelegate_->arrowKeyPressedWithDirection(*this, static_cast<int>(TextLayoutDirection::Up));
  }
  currentRow_ = r->row();
}

platform::TextInput::Range QMKeyboard::markedTextRange() const {
  if (markedRange_.length == 0) return nullptr;
  return QMTextRange::indexedRangeWithRangeAndRow(markedRange_, currentRow_);
}

// Updates a composition in the local text without telling the delegate; unmarkText() sends the
// result once. If "k" is marked at location 0 and "ka" follows, the span {0, 1} is replaced and
// the marked range becomes {0, 2}.
void QMKeyboard::setMarkedTextSelectedRange(const std::optional<std::string>& markedText, TextSpan selected) {
  std::u16string marked = text::utf8ToUtf16(markedText.value_or(""));
  auto markedLength = static_cast<unsigned>(marked.size());
  if (markedRange_.location != TextSpan::kNotFound) {
    replaceSpan(markedRange_, marked);
    markedRange_.location = clamped(markedRange_).location;
    markedRange_.length = markedLength;
  } else {
    // Replaces the selection, or inserts at the caret when nothing is selected.
    replaceSpan(selectedRange_, marked);
    markedRange_ = {clamped(selectedRange_).location, markedLength};
  }
  currentedMarkedText_ = markedText;
  // The incoming selection counts from the start of the marked text, so its location is shifted:
  // {1, 0} inside text marked at 3 is stored as {4, 0}.
  selectedRange_ = {selected.location + markedRange_.location, selected.length};
}

// The composed text already stands in the local text, so it is only reported here. Setting the
// location to kNotFound makes a second call return at once and lets the next composition start
// from the selection.
void QMKeyboard::unmarkText() {
  if (markedRange_.location == TextSpan::kNotFound) return;
  // The composed text is committed as typed text.
  if (currentedMarkedText_ && theDelegate_) theDelegate_->textInsertedWithText(*this, *currentedMarkedText_);
  currentedMarkedText_.reset();
  markedRange_.location = TextSpan::kNotFound;
}

// The extreme row matters for comparison: at equal index the lower row sorts first, so this sorts
// ahead of index 0 on ordinary rows.
platform::TextInput::Position QMKeyboard::beginningOfDocument() const {
  return QMTextPosition::positionWithIndexAndRow(0, -999999999);
}

platform::TextInput::Position QMKeyboard::endOfDocument() const {
  return QMTextPosition::positionWithIndexAndRow(999999999, 999999999);
}

platform::TextInput::Range QMKeyboard::textRangeFromPositionToPosition(const Position& from, const Position& to) const {
  auto a = asPosition(from), b = asPosition(to);
  if (!a || !b) return nullptr;
  auto start = static_cast<std::int32_t>(std::min(a->index(), b->index()));
  auto length = static_cast<std::int32_t>(b->index() - a->index());
  return std::make_shared<QMTextRange>(start, length, a->row());
}

// Both 0 and the text's length are valid results; beyond them the answer is nullptr. The sum is
// signed so that a step before the start shows as negative. In a text of one unit, index 1 with
// offset 1 gives nullptr.
platform::TextInput::Position QMKeyboard::positionFromPositionOffset(const Position& position, int offset) const {
  auto p = asPosition(position);
  if (!p) return nullptr;
  long index = static_cast<long>(p->index()) + offset;
  long length = text_ ? static_cast<long>(text_->size()) : 0;
  if (index < 0 || index > length) return nullptr;
  return QMTextPosition::positionWithIndexAndRow(static_cast<std::uint32_t>(index), p->row());
}

platform::TextInput::Position QMKeyboard::positionFromPositionInDirectionOffset(const Position& position,
                                                                                TextLayoutDirection direction,
                                                                                int offset) {
  auto p = asPosition(position);
  if (!p) return nullptr;
  long index = p->index();
  int row = p->row();
  // Horizontal steps send their arrow presses at once. Vertical steps only change the row of the
  // returned position, and the presses follow when setSelectedTextRange() receives a range on that
  // row; sending them here too would move twice.
  switch (direction) {
    case TextLayoutDirection::Right:
      index += offset;
      for (int i = 0; i < offset; ++i) {
        if (theDelegate_)
          theDelegate_->arrowKeyPressedWithDirection(*this, static_cast<int>(TextLayoutDirection::Right));
      }
      break;
    case TextLayoutDirection::Left:
      index -= offset;
      for (int i = 0; i < offset; ++i) {
        if (theDelegate_)
          theDelegate_->arrowKeyPressedWithDirection(*this, static_cast<int>(TextLayoutDirection::Left));
      }
      break;
    case TextLayoutDirection::Up: row -= offset; break;
    case TextLayoutDirection::Down: row += offset; break;
  }
  // Never before the leading blank, never past the end.
  long length = text_ ? static_cast<long>(text_->size()) : 0;
  index = std::max(std::min(index, length), 1L);
  return QMTextPosition::positionWithIndexAndRow(static_cast<std::uint32_t>(index), row);
}

// Orders by index first and by row only on a tie. Positions that cannot be cast compare as equal.
int QMKeyboard::comparePositionToPosition(const Position& position, const Position& other) const {
  auto a = asPosition(position), b = asPosition(other);
  if (!a || !b) return 0;
  if (a->index() != b->index()) return a->index() < b->index() ? -1 : 1;
  if (a->row() != b->row()) return a->row() < b->row() ? -1 : 1;
  return 0;
}

int QMKeyboard::offsetFromPositionToPosition(const Position& from, const Position& to) const {
  auto a = asPosition(from), b = asPosition(to);
  if (!a || !b) return 0;
  // The indexes are unsigned, so a backward distance wraps and the cast turns it into a negative
  // number: from 5 to 2 gives -3.
  return static_cast<int>(b->index() - a->index());
}

platform::TextInput::Position QMKeyboard::positionWithinRangeFarthestInDirection(const Range& range,
                                                                                 TextLayoutDirection direction) const {
  auto r = asRange(range);
  if (!r) return nullptr;
  if (forward(direction)) return QMTextPosition::positionWithIndexAndRow(r->location() + r->length(), 0);
  if (backward(direction)) return QMTextPosition::positionWithIndexAndRow(r->location(), 0);
  return QMTextPosition::positionWithIndexAndRow(0, 0);
}

platform::TextInput::Range QMKeyboard::characterRangeByExtendingPositionInDirection(
    const Position& position, TextLayoutDirection direction) const {
  auto p = asPosition(position);
  if (!p) return nullptr;
  auto length = static_cast<std::int32_t>(text_ ? text_->size() : 0);
  auto index = static_cast<std::int32_t>(p->index());
  if (forward(direction)) return std::make_shared<QMTextRange>(index, length - 1, p->row());
  if (backward(direction)) return std::make_shared<QMTextRange>(1, index, p->row());
  return std::make_shared<QMTextRange>(index, 0, p->row());
}

// The view is hidden and has no text layout to measure, so any range gets the same fixed
// rectangle.
Rect QMKeyboard::firstRectForRange(const Range&) const { return Rect(0, 0, 1024, 50); }

Rect QMKeyboard::caretRectForPosition(const Position&) const { return Rect(0, 0, 1024, 50); }

platform::TextInput::Position QMKeyboard::closestPositionToPoint(platform::Point) const { return nullptr; }

}  // namespace tandor
