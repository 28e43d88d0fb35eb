#pragma once
// A page's own dialog (alert, confirm, prompt, or the question before leaving a page) shown as
// the platform's alert: the page's text, OK, Cancel where the page may be told no, and a text
// field for a prompt. The page waits until the dialog is answered; the answer goes to the
// engine through `answered` once, whatever ends the dialog.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/AlertView.h"

namespace platform {

struct PageDialogRequest {
  std::string type;  // "alert", "confirm", "prompt", "beforeunload"
  std::string message;
  std::string defaultPrompt;
  std::string pageURL;
};

class PageDialog : public AlertViewDelegate {
 public:
  using Answer = std::function<void(bool accept, const std::string& promptText)>;
  PageDialog(PageDialogRequest request, Answer answered);
  ~PageDialog() override;

  const PageDialogRequest& request() const { return request_; }
  // Not answered yet.
  bool isPending() const { return answered_ != nullptr; }
  bool isShown() const { return alert_ != nullptr; }
  void show();
  // The page is told no (Cancel) and the alert, if shown, goes away.
  void cancel();
  // The page no longer waits (the engine closed the dialog): the alert goes, nothing is answered.
  void forget();

  void alertViewClickedButtonAtIndex(AlertView& alert, int buttonIndex) override;

 private:
  void finish(bool accept, const std::string& text);

  PageDialogRequest request_;
  Answer answered_;
  std::shared_ptr<AlertView> alert_;
};

}  // namespace platform
