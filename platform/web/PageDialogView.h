#pragma once
// How a page's dialog is drawn: over its own web view only, the page under it dimmed, a box in
// the middle with who asks (the page's host), the page's text, a text field for a prompt, a
// check box that stops the page's further dialogs when it is offered, and the buttons (Cancel
// where the page may be told no, then OK or Leave). The rest of the window stays as it is.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

namespace platform {

struct PageDialogText {
  std::string title;
  std::string message;
  std::optional<std::string> cancel;  // nullopt: OK is the only answer
  std::string ok;
  std::optional<std::string> promptText;  // a prompt's field and its first text (a sign-in's name)
  bool asksForPassword = false;           // a sign-in's password field under the name's
  std::vector<std::string> choices;       // rows to tick (one, or several with manyChoices)
  bool manyChoices = false;
  bool offersToStop = false;
};

class PageDialogView : public View, private TextFieldDelegate {
 public:
  // `answered` hears true for OK, false for Cancel (or Escape in the prompt's field).
  PageDialogView(const PageDialogText& text, std::function<void(bool ok)> answered);

  TextField* textField() const { return field_.get(); }
  TextField* passwordField() const { return password_.get(); }
  Button& okButton() const { return *ok_; }
  Button* cancelButton() const { return cancel_.get(); }
  Button* stopCheckBox() const { return stop_.get(); }
  // A choice's rows, and the indexes of those ticked.
  const std::vector<std::shared_ptr<Button>>& choiceRows() const { return choices_; }
  std::vector<std::size_t> chosen() const;

  void layoutSubviews() override;

 private:
  // Return in the prompt's field answers OK.
  bool textFieldShouldReturn(TextField& field) override;

  std::function<void(bool ok)> answered_;
  std::shared_ptr<View> box_;
  std::shared_ptr<Label> title_, message_;
  std::shared_ptr<TextField> field_, password_;
  std::shared_ptr<Button> stop_, cancel_, ok_;
  std::vector<std::shared_ptr<Button>> choices_;
  std::shared_ptr<View> buttonRule_, buttonDivider_;
};

}  // namespace platform
