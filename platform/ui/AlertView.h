#pragma once
// An alert: title, message, buttons (Cancel first when given), tag, delegate and a text-input
// style. Every alert shown is recorded (of those dismissed, the latest 64); tests find it there
// and answer it by button index (-1 dismisses it without a button), which tells the delegate
// clicked, then dismissed.
// On screen a visible alert is a box in the middle, over a dimmed screen: the title, the
// message, the input fields and the buttons (two side by side, more stacked).
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/TextField.h"

namespace platform {

class AlertView;
class Canvas;

class AlertViewDelegate {
 public:
  virtual ~AlertViewDelegate() = default;
  virtual void alertViewClickedButtonAtIndex(AlertView&, int /*buttonIndex*/) {}
  virtual void alertViewDidDismissWithButtonIndex(AlertView&, int /*buttonIndex*/) {}
};

enum class AlertViewStyle { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

class AlertView : public std::enable_shared_from_this<AlertView> {
 public:
  // Where the alert's parts go on a screen.
  struct Layout {
    Rect box, title, message;
    std::vector<Rect> fields;
    std::vector<Rect> buttons;  // by button index
  };

  AlertView(std::string title, std::string message, AlertViewDelegate* delegate,
            const std::optional<std::string>& cancelButtonTitle,
            const std::vector<std::string>& otherButtonTitles = {});

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  void setMessage(const std::string& message) { message_ = message; }
  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }
  AlertViewDelegate* delegate() const { return delegate_; }
  void setDelegate(AlertViewDelegate* delegate) { delegate_ = delegate; }

  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return static_cast<int>(buttons_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  int cancelButtonIndex() const { return cancelIndex_; }
  // -1 when the alert has no other buttons.
  int firstOtherButtonIndex() const;

  void setAlertViewStyle(AlertViewStyle style);
  // The input fields of the text-input styles (0, and 1 for the password), or nullptr.
  TextField* textFieldAtIndex(int index) const;

  void show();
  bool isVisible() const { return visible_; }
  // Dismissal in code: the delegate hears only did-dismiss.
  void dismissWithClickedButtonIndex(int buttonIndex, bool animated);
  // The user answers with a button (or -1).
  void answer(int buttonIndex);

  // What the alert draws that may change while it is up: its message, its fields' text and
  // selection.
  struct Content {
    std::string message;
    std::vector<std::string> fieldTexts;
    std::vector<std::pair<std::size_t, std::size_t>> selections;
    bool operator==(const Content&) const = default;
  };
  Content content() const;

  Layout layoutInScreen(Rect screen) const;
  // The button under `p` (screen coordinates), or -1.
  int buttonIndexAtPoint(Point p, Rect screen) const;
  void draw(Canvas& canvas, Rect screen) const;

  // Alerts shown since the last clear, oldest first (every visible one, and the latest 64 that
  // were dismissed), and the ones still visible.
  static const std::vector<std::shared_ptr<AlertView>>& shownAlerts();
  static std::vector<std::shared_ptr<AlertView>> visibleAlerts();
  static std::shared_ptr<AlertView> lastShownAlert();
  static void clearShownAlerts();

 private:
  std::string title_, message_;
  AlertViewDelegate* delegate_;
  std::vector<std::string> buttons_;
  int cancelIndex_ = -1;
  int tag_ = 0;
  std::vector<std::shared_ptr<TextField>> fields_;
  bool visible_ = false;
};

}  // namespace platform
