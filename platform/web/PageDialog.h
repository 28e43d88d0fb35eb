#pragma once
// A page's own dialog (alert, confirm, prompt, or the question before leaving a page). It
// belongs to the page's tab: it is drawn over the web view alone (PageDialogView), so the rest
// of the window stays usable, and the page waits until it is answered. Return answers OK,
// Escape Cancel. The answer goes to the engine through `answered` once, whatever ends the
// dialog; it also says whether the person asked to stop the page's further dialogs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/web/PageDialogView.h"

namespace platform {

// The view's own question before a form is sent again: Cancel or Send.
inline constexpr const char* kFormResendDialog = "resend";
// The view's own sign-in for a server that asks for a name and password: Cancel or Sign In.
inline constexpr const char* kSignInDialog = "signin";
// The view's own choice of files for a page's file field: Cancel or Choose.
inline constexpr const char* kFileChoiceDialog = "files";

struct PageDialogRequest {
  std::string type;  // "alert", "confirm", "prompt", "beforeunload", kFormResendDialog
  std::string message;
  std::string defaultPrompt;
  std::string pageURL;
  // The page asks again soon after its last dialog: the dialog offers to stop its dialogs.
  bool offersToStop = false;
  // A choice of files: their names, and whether several may be chosen.
  std::vector<std::string> choices;
  bool manyChoices = false;
};

struct PageDialogAnswer {
  bool accept = false;
  std::string promptText;           // a sign-in's name
  std::string password;             // a sign-in's
  std::vector<std::size_t> chosen;  // of a choice of files, in the order shown
  bool stopDialogs = false;
};

// What a page's dialog is answered with once its dialogs are stopped: an alert is seen (OK), a
// question is answered no (confirm false, prompt null), and the page may be left.
PageDialogAnswer answerOfStoppedDialog(const std::string& type);

class PageDialog {
 public:
  using Answered = std::function<void(const PageDialogAnswer&)>;
  PageDialog(PageDialogRequest request, Answered answered);
  ~PageDialog();
  PageDialog(const PageDialog&) = delete;
  PageDialog& operator=(const PageDialog&) = delete;

  const PageDialogRequest& request() const { return request_; }
  // Not answered yet.
  bool isPending() const { return answered_ != nullptr; }
  bool isShown() const { return view_ != nullptr; }
  // Covers `host` (the page's web view) until answered; a prompt's field takes the keys.
  void showIn(View& host);
  // OK (Leave, for the question before leaving).
  void accept();
  // The page is told no (Cancel), shown or not.
  void cancel();
  // The page no longer waits (the engine closed the dialog): it goes, nothing is answered.
  void forget();
  // Return answers OK and Escape Cancel; false for any other key.
  bool keyDown(const std::string& key);
  // What is shown, nullptr while not shown.
  PageDialogView* view() const { return view_.get(); }

 private:
  void finish(bool accept);

  PageDialogRequest request_;
  Answered answered_;
  std::shared_ptr<PageDialogView> view_;
  std::weak_ptr<View> host_;
};

}  // namespace platform
