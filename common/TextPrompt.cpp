/*
 * Builds the prompt's screen in code and turns its buttons and the Return key into a single
 * answer. okaySelected and cancelSelected both end in answer, which dismisses the screen before it
 * calls the owner's action. The controls exist from loadView until viewDidUnload, while the texts
 * given at creation stay, so a reloaded view starts again from the initial text.
 */
#include "common/TextPrompt.h"

#include "platform/foundation/Bundle.h"

namespace tandor {

using namespace platform;

TextPrompt::TextPrompt(std::string nibName, std::string promptText, std::string initText, Answer action)
    : ViewController(std::move(nibName)),
      promptText_(std::move(promptText)),
      initText_(std::move(initText)),
      action_(std::move(action)) {}

void TextPrompt::loadView() {
  // A 400 x 200 panel: the prompt, the field, then Cancel and OK.
  auto view = std::make_shared<View>(Rect(0, 0, 400, 200));
  view->setBackgroundColor(Color::white());
  promptLabel_ = std::make_shared<Label>(Rect(20, 20, 360, 30));
  textControl_ = std::make_shared<TextField>(Rect(20, 60, 360, 31));
  cancelButton_ = std::make_shared<Button>(ButtonType::RoundedRect, Rect(20, 130, 170, 44));
  okayButton_ = std::make_shared<Button>(ButtonType::RoundedRect, Rect(210, 130, 170, 44));
  cancelButton_->setTitle(localized("Cancel"));
  okayButton_->setTitle(localized("OK"));
  // The prompt owns the buttons and the buttons own these handlers, so a strong pointer here would
  // form a cycle and keep the prompt alive.
  std::weak_ptr<ViewController> self = weak_from_this();
  cancelButton_->addTarget(ControlEventTouchUpInside, [self](Control&) {
    if (auto prompt = std::static_pointer_cast<TextPrompt>(self.lock())) prompt->cancelSelected();
  });
  okayButton_->addTarget(ControlEventTouchUpInside, [self](Control&) {
    if (auto prompt = std::static_pointer_cast<TextPrompt>(self.lock())) prompt->okaySelected();
  });
  // The panel takes the width it is shown at (the phone's narrow screen, a sheet): the prompt and
  // the field follow it, and the two buttons share it, side by side.
  promptLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
  textControl_->setAutoresizingMask(AutoresizingFlexibleWidth);
  cancelButton_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleRightMargin);
  okayButton_->setAutoresizingMask(AutoresizingFlexibleLeftMargin | AutoresizingFlexibleWidth);
  for (auto v : std::initializer_list<std::shared_ptr<View>>{promptLabel_, textControl_, cancelButton_, okayButton_}) {
    view->addSubview(v);
  }
  setView(view);
}

// Relies on loadView having created the label and the field. Taking first responder here brings up
// the keyboard without a tap.
void TextPrompt::viewDidLoad() {
  promptLabel_->setText(promptText_);
  textControl_->setText(initText_);
  textControl_->setDelegate(this);
  textControl_->becomeFirstResponder();
}

void TextPrompt::viewDidUnload() {
  // The field was given a plain pointer to this prompt; it is cleared first, in case the view
  // still holds the field after the reset.
  if (textControl_) textControl_->setDelegate(nullptr);
  textControl_.reset();
  promptLabel_.reset();
  okayButton_.reset();
  cancelButton_.reset();
}

void TextPrompt::viewWillDisappear(bool) {
  if (textControl_) textControl_->resignFirstResponder();
}

void TextPrompt::answer(const std::optional<std::string>& text) {
  auto keep = shared_from_this();  // dismissing drops the presenter's hold on the prompt
  dismissViewController(true);
  if (action_) action_(text);
}

// Once the view is unloaded there is no field to read, and OK answers an empty string rather than
// nothing.
void TextPrompt::okaySelected() { answer(textControl_ ? textControl_->text() : std::string()); }

void TextPrompt::cancelSelected() { answer(std::nullopt); }

bool TextPrompt::textFieldShouldReturn(TextField& field) {
  field.resignFirstResponder();
  okaySelected();
  return false;
}

}  // namespace tandor
