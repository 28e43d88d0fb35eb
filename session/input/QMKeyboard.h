#pragma once
// The session's hidden text-input view. Becoming first responder raises the system keyboard;
// whatever the keyboard and the platform's text system do to its text reaches the delegate as
// three events: text inserted, one backspace, one arrow press. It keeps a dummy text that
// starts as one blank, so there is always something to delete and the caret never reaches the
// start; the real text lives on the remote page. It also places the key toolbar (its
// accessory) in its superview, at the bottom or directly above the keyboard, and reports the
// area that toolbar and keyboard cover. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/DesktopInput.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/View.h"
#include "session/input/QMTextPosition.h"

namespace tandor {

class QMKeyboard;

class QMKeyboardDelegate {
 public:
  virtual ~QMKeyboardDelegate() = default;
  virtual void editingStarted(QMKeyboard& keyboard) = 0;
  virtual void editingEnded(QMKeyboard& keyboard) = 0;
  virtual void textInsertedWithText(QMKeyboard& keyboard, const std::string& text) = 0;
  virtual void deleteKeyPressed(QMKeyboard& keyboard) = 0;
  // 2 right, 3 left, 4 up, 5 down.
  virtual void arrowKeyPressedWithDirection(QMKeyboard& keyboard, int direction) = 0;
  // A key of the desktop's keyboard beyond text (an arrow, Tab, Escape, Delete, Home, End, a
  // page key), as the character code that the session types for it (desktopSessionKey).
  virtual void desktopKeyPressed(QMKeyboard& /*keyboard*/, std::uint32_t /*character*/) {}
};

class QMKeyboard : public platform::View, public platform::TextInput, public platform::DesktopKeyInput {
 public:
  // Hidden and zero-sized; observes the keyboard notifications for its whole life.
  QMKeyboard();
  ~QMKeyboard() override;

  void setDelegate(QMKeyboardDelegate* delegate) { theDelegate_ = delegate; }
  // The key toolbar; placed by this view itself, not by the platform's accessory mechanism.
  void setInputAccessoryView(std::shared_ptr<platform::View> accessory) { theAccessoryView_ = std::move(accessory); }
  std::shared_ptr<platform::View> theAccessoryView() const { return theAccessoryView_; }
  // The area covered by toolbar and keyboard while first responder, else the zero rectangle.
  platform::Rect keyboardBounds() const;

  // The dummy text (UTF-8), or nullopt while not first responder.
  std::optional<std::string> text() const;
  int currentRow() const { return currentRow_; }
  platform::TextSpan selectedRange() const { return selectedRange_; }
  platform::TextSpan markedRange() const { return markedRange_; }
  const std::optional<std::string>& currentedMarkedText() const { return currentedMarkedText_; }

  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;

  // Key input.
  bool hasText() const override;
  void insertText(const std::string& text) override;
  void deleteBackward() override;
  bool showsKeyboardBesideHardwareKeyboard() const override { return true; }

  // The desktop's keyboard: typed text and Return as the keyboard's, Backspace as its delete,
  // and the keys that desktopSessionKey knows to the delegate.
  bool keyDown(const std::string& key, platform::KeyModifiers modifiers) override;
  void typeText(const std::string& text) override { insertText(text); }

  // Text input.
  std::string textInRange(const Range& range) const override;
  void replaceRangeWithText(const Range& range, const std::string& text) override;
  Range selectedTextRange() const override;
  void setSelectedTextRange(const Range& range) override;
  Range markedTextRange() const override;
  void setMarkedTextSelectedRange(const std::optional<std::string>& markedText, platform::TextSpan selected) override;
  void unmarkText() override;
  Position beginningOfDocument() const override;
  Position endOfDocument() const override;
  Range textRangeFromPositionToPosition(const Position& from, const Position& to) const override;
  Position positionFromPositionOffset(const Position& position, int offset) const override;
  Position positionFromPositionInDirectionOffset(const Position& position, platform::TextLayoutDirection direction,
                                                 int offset) override;
  int comparePositionToPosition(const Position& position, const Position& other) const override;
  int offsetFromPositionToPosition(const Position& from, const Position& to) const override;
  Position positionWithinRangeFarthestInDirection(const Range& range,
                                                  platform::TextLayoutDirection direction) const override;
  Range characterRangeByExtendingPositionInDirection(const Position& position,
                                                     platform::TextLayoutDirection direction) const override;
  platform::Rect firstRectForRange(const Range& range) const override;
  platform::Rect caretRectForPosition(const Position& position) const override;
  Position closestPositionToPoint(platform::Point point) const override;

  void keyboardShown(const platform::Notification& notification);
  void keyboardHidden(const platform::Notification& notification);

 private:
  // The accessory across the bottom of the superview; answers its frame.
  platform::Rect placeAccessoryAtBottom();
  // `span` cut to the dummy text.
  platform::TextSpan clamped(platform::TextSpan span) const;
  void replaceSpan(platform::TextSpan span, const std::u16string& replacement);
  std::u16string& textStorage();

  QMKeyboardDelegate* theDelegate_ = nullptr;
  platform::Rect keyboardBounds_;
  std::optional<std::u16string> text_;
  std::optional<std::string> currentedMarkedText_;
  std::shared_ptr<platform::View> theAccessoryView_;
  int currentRow_ = 0;
  platform::TextSpan selectedRange_;
  platform::TextSpan markedRange_;
  platform::ObserverToken shownObserver_;
  platform::ObserverToken frameObserver_;
  platform::ObserverToken hiddenObserver_;
};

}  // namespace tandor
