#include "platform/web/PageDialog.h"

#include <utility>

#include "platform/foundation/Bundle.h"
#include "platform/net/Url.h"

namespace platform {

PageDialog::PageDialog(PageDialogRequest request, Answer answered)
    : request_(std::move(request)), answered_(std::move(answered)) {}

PageDialog::~PageDialog() { cancel(); }

void PageDialog::show() {
  if (alert_ || !answered_) return;
  // The page's host names who asks, so that a page cannot pass its text off as the browser's.
  auto url = Url::parse(request_.pageURL);
  std::string title = url && !url->host().empty() ? url->host() : std::string();
  const std::string& type = request_.type;
  std::string message = request_.message;
  if (type == "beforeunload" && message.empty()) {
    message = localized("This page asks you to confirm that you want to leave it.");
  }
  if (type == "alert") {
    alert_ = std::make_shared<AlertView>(title, message, this, std::nullopt, std::vector<std::string>{localized("OK")});
  } else {
    std::string ok = type == "beforeunload" ? localized("Leave") : localized("OK");
    alert_ = std::make_shared<AlertView>(title, message, this, localized("Cancel"), std::vector<std::string>{ok});
  }
  if (type == "prompt") {
    alert_->setAlertViewStyle(AlertViewStyle::PlainTextInput);
    // The default text is selected, so that typing replaces it.
    alert_->textFieldAtIndex(0)->setText(request_.defaultPrompt);
    alert_->textFieldAtIndex(0)->selectAll();
  }
  alert_->show();
}

void PageDialog::cancel() {
  if (alert_) {
    alert_->setDelegate(nullptr);
    alert_->dismissWithClickedButtonIndex(alert_->cancelButtonIndex(), false);
  }
  finish(false, "");
}

void PageDialog::forget() {
  answered_ = nullptr;
  cancel();
}

void PageDialog::alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) {
  // A bare alert has OK alone: any answer to it is OK.
  bool accept = request_.type == "alert" || (buttonIndex >= 0 && buttonIndex != alert.cancelButtonIndex());
  std::string text = accept && alert.textFieldAtIndex(0) ? alert.textFieldAtIndex(0)->text() : std::string();
  alert.setDelegate(nullptr);
  finish(accept, text);
}

void PageDialog::finish(bool accept, const std::string& text) {
  alert_.reset();
  if (auto answered = std::exchange(answered_, nullptr)) answered(accept, text);
}

}  // namespace platform
