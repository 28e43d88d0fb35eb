// The simulated keyboard's notifications and the text field's delegate and notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"

namespace platform {
namespace {

// Fixture that logs the five keyboard notifications as strings in the order they arrive, so a test
// can compare the whole sequence at once. Each entry is the name plus the top edge of the
// keyboard's end frame, as in "UIKeyboardWillShowNotification 264".
class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Device::setIdiom(UserInterfaceIdiom::Phone);
    for (const char* name :
         {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification, UIKeyboardWillHideNotification,
          UIKeyboardDidHideNotification, UIKeyboardDidChangeFrameNotification}) {
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this, name](const Notification& n) {
        Rect end = Keyboard::rectFromUserInfo(n.userInfo, UIKeyboardFrameEndUserInfoKey);
        // The cast drops any fraction, so entries hold whole numbers and compare as plain text.
        posted.push_back(std::string(name) + " " + std::to_string(static_cast<int>(end.minY())));
      }));
    }
  }
  // Responder, keyboard height and idiom are shared by the whole process, so whatever a test
  // leaves behind would carry over into the next one.
  void TearDown() override {
    if (auto* responder = View::firstResponder()) responder->resignFirstResponder();
    Keyboard::shared().setHeight(0);
    Device::setIdiom(UserInterfaceIdiom::Pad);
  }
  std::vector<ObserverToken> tokens;
  std::vector<std::string> posted;
};

TEST_F(KeyboardTest, RisesAndFallsWithAKeyInputResponder) {
  auto field = std::make_shared<TextField>();
  auto accessory = std::make_shared<View>(Rect(0, 0, 320, 44));
  ASSERT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(Keyboard::shared().isVisible());
  // The frame ends at 264 + 216 = 480, the screen's foot; the 264 in each entry below is this top
  // edge.
  EXPECT_EQ(Keyboard::shared().frame(), Rect(0, 264, 320, 216));
  EXPECT_EQ(posted,
            (std::vector<std::string>{"UIKeyboardWillShowNotification 264", "UIKeyboardDidChangeFrameNotification 264",
                                      "UIKeyboardDidShowNotification 264"}));
  posted.clear();
  Keyboard::shared().setHeight(252);
  // A height change while the keyboard is up posts a frame change alone, with no show or hide: 480
  // - 252 = 228.
  EXPECT_EQ(posted, std::vector<std::string>{"UIKeyboardDidChangeFrameNotification 228"});

  posted.clear();
  auto other = std::make_shared<TextField>();
  other->becomeFirstResponder();  // the keyboard goes down and up again between responders
  EXPECT_TRUE(other->isFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  // Three posts for the fall and three for the rise.
  EXPECT_EQ(posted.size(), 6u);
  posted.clear();
  other->resignFirstResponder();
  EXPECT_FALSE(Keyboard::shared().isVisible());
  // The end frame of a hidden keyboard starts at 480, just below the screen.
  EXPECT_EQ(posted,
            (std::vector<std::string>{"UIKeyboardWillHideNotification 480", "UIKeyboardDidChangeFrameNotification 480",
                                      "UIKeyboardDidHideNotification 480"}));
}

TEST_F(KeyboardTest, ViewsThatTakeNoKeysLeaveTheKeyboardDown) {
  // Being first responder is not enough to raise the keyboard: this view accepts the role but
  // takes no key input.
  class Focusable : public View {
   public:
    bool canBecomeFirstResponder() const override { return true; }
  };
  auto view = std::make_shared<Focusable>();
  EXPECT_TRUE(view->becomeFirstResponder());
  EXPECT_FALSE(Keyboard::shared().isVisible());
  EXPECT_FALSE(std::make_shared<View>()->becomeFirstResponder());
}

// Delegate that logs each range it is asked about before giving its verdict, so refused edits are
// in `ranges` too. It refuses just the text "x".
class Guard : public TextFieldDelegate {
 public:
  bool textFieldShouldChangeCharactersInRangeReplacementString(TextField&, TextSpan range,
                                                               const std::string& text) override {
    ranges.push_back({range.location, range.length});
    return text != "x";
  }
  bool textFieldShouldReturn(TextField&) override {
    ++returns;
    return false;
  }
  std::vector<std::pair<unsigned, unsigned>> ranges;
  int returns = 0;
};

TEST_F(KeyboardTest, TextFieldAsksItsDelegateAndPostsEachChange) {
  auto field = std::make_shared<TextField>();
  Guard guard;
  field->setDelegate(&guard);
  int changes = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(UITextFieldTextDidChangeNotification, field.get(),
                                                               [&](const Notification&) { ++changes; });
  field->setText("é");  // no notification for text set in code
  field->insertText("a");
  field->insertText("x");  // refused
  field->deleteBackward();
  field->insertText("\n");
  // The accepted "a" and its deletion make the two changes. The refused "x" posts nothing, and
  // "\n" goes to textFieldShouldReturn, which adds neither text nor a range.
  EXPECT_EQ(field->text(), "é");
  EXPECT_EQ(changes, 2);
  // Ranges count UTF-16 units: "é" is one.
  EXPECT_EQ(guard.ranges, (std::vector<std::pair<unsigned, unsigned>>{{1, 0}, {2, 0}, {1, 1}}));
  EXPECT_EQ(guard.returns, 1);
}

}  // namespace
}  // namespace platform
