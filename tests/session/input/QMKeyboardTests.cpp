// The hidden keyboard view: its events to the delegate for typing, deleting, replacing,
// composing and caret moves, and where it puts the key toolbar as the keyboard comes and goes.
#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"
#include "session/input/QMKeyboard.h"

using namespace tandor;
using platform::Rect;
using platform::TextLayoutDirection;
using Events = std::vector<std::string>;

namespace {

// All callbacks write into one list, so a test can check the order between different kinds of
// event and not just how often each came.
struct Recorder : QMKeyboardDelegate {
  Events events;
  void editingStarted(QMKeyboard&) override { events.push_back("started"); }
  void editingEnded(QMKeyboard&) override { events.push_back("ended"); }
  void textInsertedWithText(QMKeyboard&, const std::string& text) override { events.push_back("insert " + text); }
  void deleteKeyPressed(QMKeyboard&) override { events.push_back("delete"); }
  void arrowKeyPressedWithDirection(QMKeyboard&, int direction) override {
    events.push_back("arrow " + std::to_string(direction));
  }
};

// The keyboard sits inside the session view, and its toolbar is handed over as the accessory view
// without being added anywhere. Placing the toolbar is the keyboard's job. The 768 by 1024 window
// is the basis of the frames expected further down.
struct QMKeyboardFixture : ::testing::Test {
  std::shared_ptr<platform::Window> window = std::make_shared<platform::Window>(Rect(0, 0, 768, 1024));
  std::shared_ptr<platform::View> sessionView = std::make_shared<platform::View>(Rect(0, 0, 768, 1024));
  std::shared_ptr<QMKeyboard> keyboard = std::make_shared<QMKeyboard>();
  std::shared_ptr<platform::View> toolbar = std::make_shared<platform::View>(Rect(0, 0, 768, 44));
  Recorder recorder;

  QMKeyboardFixture() {
    window->setHidden(false);
    window->addSubview(sessionView);
    sessionView->addSubview(keyboard);
    keyboard->setDelegate(&recorder);
    keyboard->setInputAccessoryView(toolbar);
  }
  // The body runs before any member is destroyed, so the "ended" event of this resignation still
  // reaches a living recorder.
  ~QMKeyboardFixture() override { keyboard->resignFirstResponder(); }

  // The values are passed on unchecked, since some tests need a negative location or row, or a
  // length past the end of the text.
  std::shared_ptr<QMTextRange> range(int location, int length, int row = 0) {
    return std::make_shared<QMTextRange>(location, length, row);
  }
  void becomeWithoutEvents() {
    keyboard->becomeFirstResponder();
    recorder.events.clear();
  }
};

TEST_F(QMKeyboardFixture, TypingAndDeletingAfterBecomingFirstResponder) {
  ASSERT_TRUE(keyboard->becomeFirstResponder());
  EXPECT_EQ(recorder.events, Events{"started"});
  EXPECT_TRUE(keyboard->hasText());
  auto selected = std::dynamic_pointer_cast<QMTextRange>(keyboard->selectedTextRange());
  ASSERT_TRUE(selected);
  // The text starts out as a single blank, with the caret behind it at index 1. This is what makes
  // hasText true before anything is typed.
  EXPECT_EQ(selected->range(), (platform::TextSpan{1, 0}));
  EXPECT_EQ(selected->row(), 0);
  // Nothing has been typed yet, but both presses must still reach the delegate, because the text
  // to delete is on the server. The blank survives them, as the " ab" below shows.
  keyboard->deleteBackward();
  keyboard->deleteBackward();
  keyboard->insertText("a");
  keyboard->insertText("b");
  EXPECT_EQ(recorder.events, (Events{"started", "delete", "delete", "insert a", "insert b"}));
  EXPECT_EQ(keyboard->text(), " ab");
  keyboard->resignFirstResponder();
  EXPECT_EQ(recorder.events.back(), "ended");
  EXPECT_FALSE(keyboard->text());
}

TEST_F(QMKeyboardFixture, ReplacingARangeDeletesItsCharactersThenTypes) {
  becomeWithoutEvents();
  keyboard->insertText("abc");
  recorder.events.clear();
  // Index 0 is the leading blank, so 1 to 3 is "abc". The server knows no ranges; it gets one
  // delete for each character replaced and then the new text in one piece.
  keyboard->replaceRangeWithText(range(1, 3), "xyz");
  EXPECT_EQ(recorder.events, (Events{"delete", "delete", "delete", "insert xyz"}));
  EXPECT_EQ(keyboard->text(), " xyz");
  // A range reaching past the text is cut at its end.
  recorder.events.clear();
  // The text " xyz" has four characters, so from index 3 only the "z" is left to replace, and
  // there is one delete rather than 50.
  keyboard->replaceRangeWithText(range(3, 50), "!");
  EXPECT_EQ(recorder.events, (Events{"delete", "insert !"}));
  EXPECT_EQ(keyboard->text(), " xy!");
  EXPECT_EQ(keyboard->textInRange(range(2, 100)), "y!");
  // The negative start is moved to 0 while the length of 2 is kept, so the result is the blank and
  // the "x" and not an empty string.
  EXPECT_EQ(keyboard->textInRange(range(-4, 2)), " x");
}

TEST_F(QMKeyboardFixture, CompositionIsSentOnlyWhenCommitted) {
  becomeWithoutEvents();
  // Each call replaces the whole composition: "ka" takes the place of "k" and is not added to it.
  // Nothing may be sent yet, as the server would then hold letters that the commit types again.
  keyboard->setMarkedTextSelectedRange("k", {1, 0});
  keyboard->setMarkedTextSelectedRange("ka", {2, 0});
  EXPECT_TRUE(recorder.events.empty());
  ASSERT_TRUE(keyboard->markedTextRange());
  keyboard->unmarkText();
  // The second commit finds nothing left to send, which keeps "ka" from being typed twice.
  keyboard->unmarkText();
  EXPECT_EQ(recorder.events, Events{"insert ka"});
  EXPECT_FALSE(keyboard->markedTextRange() && keyboard->currentedMarkedText());
}

TEST_F(QMKeyboardFixture, CaretMovesBecomeArrowKeys) {
  becomeWithoutEvents();
  keyboard->insertText("ab");
  recorder.events.clear();
  auto end = keyboard->selectedTextRange()->end();
  // Asking for a position is how a caret move arrives, so the query itself reports the arrows.
  // From index 3, three steps left would reach 0; the position stops at 1, but all three arrows
  // are still sent because the remote caret may have further to go.
  auto moved = std::dynamic_pointer_cast<QMTextPosition>(
      keyboard->positionFromPositionInDirectionOffset(end, TextLayoutDirection::Left, 3));
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->index(), 1u);  // never before the leading blank
  EXPECT_EQ(recorder.events, (Events{"arrow 3", "arrow 3", "arrow 3"}));

  recorder.events.clear();
  keyboard->positionFromPositionInDirectionOffset(end, TextLayoutDirection::Right, 1);
  // Rows count downwards, and the difference to the current row decides the arrows: from 0 to -2
  // is two up (4), from -2 to -1 is one down (5). The row is remembered for the next comparison.
  keyboard->setSelectedTextRange(range(3, 0, -2));
  keyboard->setSelectedTextRange(range(3, 0, -1));
  EXPECT_EQ(recorder.events, (Events{"arrow 2", "arrow 4", "arrow 4", "arrow 5"}));
  EXPECT_EQ(keyboard->currentRow(), -1);

  // The variant without a direction sends no arrows here and has other limits: one past the end
  // gives no position, while three back reaches index 0, the blank itself.
  EXPECT_FALSE(keyboard->positionFromPositionOffset(end, 1));
  EXPECT_TRUE(keyboard->positionFromPositionOffset(end, -3));
  EXPECT_EQ(keyboard->comparePositionToPosition(keyboard->beginningOfDocument(), keyboard->endOfDocument()), -1);
}

TEST_F(QMKeyboardFixture, ToolbarSitsAboveTheDockedKeyboard) {
  ASSERT_TRUE(keyboard->becomeFirstResponder());
  ASSERT_TRUE(platform::Keyboard::shared().isVisible());
  EXPECT_EQ(toolbar->superview(), sessionView.get());
  // The docked keyboard is 264 high, so the toolbar's top is 1024 - 264 - 44 = 716. The reported
  // bounds cover both, 264 + 44 = 308.
  EXPECT_EQ(toolbar->frame(), Rect(0, 716, 768, 44));
  EXPECT_EQ(keyboard->keyboardBounds(), Rect(0, 716, 768, 308));

  // An undocked keyboard higher up leaves the toolbar at the bottom.
  platform::NotificationCenter::defaultCenter().post(
      platform::UIKeyboardDidChangeFrameNotification, nullptr,
      {{platform::UIKeyboardFrameEndUserInfoKey, platform::Keyboard::rectValue(Rect(0, 300, 768, 264))}});
  // The keyboard now ends at 300 + 264 = 564, well short of 1024, and so does not count as docked.
  // The toolbar drops to 1024 - 44 = 980, and the bounds shrink to the toolbar alone.
  EXPECT_EQ(toolbar->frame(), Rect(0, 980, 768, 44));
  EXPECT_EQ(keyboard->keyboardBounds(), Rect(0, 980, 768, 44));

  // A hardware keyboard: the software one hides, the toolbar stays at the bottom.
  platform::NotificationCenter::defaultCenter().post(platform::UIKeyboardDidHideNotification);
  EXPECT_EQ(keyboard->keyboardBounds(), Rect(0, 980, 768, 44));

  keyboard->resignFirstResponder();
  EXPECT_EQ(keyboard->keyboardBounds(), Rect());
  // The toolbar is taken out of the session view as well as hidden, and the empty bounds tell
  // callers that nothing is covered any more.
  EXPECT_EQ(toolbar->superview(), nullptr);
  EXPECT_TRUE(toolbar->isHidden());
}

}  // namespace
