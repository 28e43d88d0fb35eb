#pragma once
// A small modal screen that asks for one line of text. It dismisses itself, then answers its
// owner: the field's text for OK or Return (possibly empty), nothing for Cancel. So the owner
// may present another screen from its answer.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

namespace tandor {

class TextPrompt : public platform::ViewController, public platform::TextFieldDelegate {
 public:
  // Receives the answer; it should hold its owner weakly.
  using Answer = std::function<void(const std::optional<std::string>&)>;

  TextPrompt(std::string nibName, std::string promptText, std::string initText, Answer action);

  const std::string& promptText() const { return promptText_; }
  const std::string& initText() const { return initText_; }
  platform::TextField* textControl() const { return textControl_.get(); }
  platform::Label* promptLabel() const { return promptLabel_.get(); }
  platform::Button* okayButton() const { return okayButton_.get(); }
  platform::Button* cancelButton() const { return cancelButton_.get(); }

  void okaySelected();
  void cancelSelected();
  // Return: resigns the keyboard and answers as OK does; no line break goes into the field.
  bool textFieldShouldReturn(platform::TextField& field) override;

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidUnload() override;
  void viewWillDisappear(bool animated) override;

 private:
  void answer(const std::optional<std::string>& text);

  std::string promptText_;
  std::string initText_;
  Answer action_;
  std::shared_ptr<platform::TextField> textControl_;
  std::shared_ptr<platform::Label> promptLabel_;
  std::shared_ptr<platform::Button> okayButton_;
  std::shared_ptr<platform::Button> cancelButton_;
};

}  // namespace tandor
