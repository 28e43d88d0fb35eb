#include "platform/web/PageDialog.h"

#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/net/Url.h"

namespace platform {

PageDialogAnswer answerOfStoppedDialog(const std::string& type) {
  PageDialogAnswer answer;
  answer.accept = type == "alert" || type == "beforeunload";
  return answer;
}

PageDialog::PageDialog(PageDialogRequest request, Answered answered)
    : request_(std::move(request)), answered_(std::move(answered)) {}

PageDialog::~PageDialog() { cancel(); }

void PageDialog::showIn(View& host) {
  if (view_ || !answered_) return;
  const std::string& type = request_.type;
  PageDialogText text;
  // The page's host names who asks, so that a page cannot pass its text off as the browser's.
  auto url = Url::parse(request_.pageURL);
  text.title = url && !url->host().empty() ? url->host() : std::string();
  text.message = request_.message;
  if (type == "beforeunload" && text.message.empty()) {
    text.message = localized("This page asks you to confirm that you want to leave it.");
  }
  if (type != "alert") text.cancel = localized("Cancel");
  text.ok = type == "beforeunload"      ? localized("Leave")
            : type == kFormResendDialog ? localized("Send")
            : type == kSignInDialog     ? localized("Sign In")
            : type == kFileChoiceDialog ? localized("Choose")
                                        : localized("OK");
  if (type == "prompt" || type == kSignInDialog) text.promptText = request_.defaultPrompt;
  text.asksForPassword = type == kSignInDialog;
  text.choices = request_.choices;
  text.manyChoices = request_.manyChoices;
  text.offersToStop = request_.offersToStop;
  view_ = std::make_shared<PageDialogView>(text, [this](bool ok) { finish(ok); });
  view_->setFrame(host.bounds());
  host.addSubview(view_);
  host_ = host.weak_from_this();
  // Typing replaces the offered text, as in any field that the person is to fill in.
  if (TextField* field = view_->textField(); field && field->becomeFirstResponder()) field->selectAll();
}

void PageDialog::accept() { finish(true); }

void PageDialog::cancel() { finish(false); }

void PageDialog::forget() {
  answered_ = nullptr;
  finish(false);
}

bool PageDialog::keyDown(const std::string& key) {
  if (key == "Enter") {
    accept();
  } else if (key == "Escape") {
    cancel();
  } else {
    return false;
  }
  return true;
}

void PageDialog::finish(bool accept) {
  PageDialogAnswer answer;
  // A bare alert has OK alone: any answer to it is OK.
  answer.accept = accept || request_.type == "alert";
  if (auto shown = std::exchange(view_, nullptr)) {
    bool typingPassword = false;
    TextField* field = shown->textField();
    if (field && answer.accept) answer.promptText = field->text();
    if (TextField* password = shown->passwordField(); password && answer.accept) answer.password = password->text();
    typingPassword = shown->passwordField() && shown->passwordField()->isFirstResponder();
    if (answer.accept) answer.chosen = shown->chosen();
    answer.stopDialogs = shown->stopCheckBox() && shown->stopCheckBox()->isSelected();
    bool typing = (field && field->isFirstResponder()) || typingPassword;
    shown->removeFromSuperview();
    // The keys go back to the page, which the field had taken them from.
    if (auto host = host_.lock(); host && typing) host->becomeFirstResponder();
  }
  if (auto answered = std::exchange(answered_, nullptr)) answered(answer);
}

}  // namespace platform
