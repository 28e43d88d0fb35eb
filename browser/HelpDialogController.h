#pragma once
// The help dialog: a web view under a bar whose Done button closes the dialog. It shows only
// what the browser screen loads into it.
#include <functional>
#include <memory>

#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

namespace tandor {

class HelpDialogController : public platform::ViewController {
 public:
  HelpDialogController() : ViewController("HelpDialog") {}

  // The dialog's page (made with the view).
  platform::WebView& helpWebView();
  // What the Done button does.
  void setCloseAction(std::function<void()> action) { closeAction_ = std::move(action); }
  platform::NavigationBar* navigationBar() const { return bar_.get(); }

 protected:
  void loadView() override;

 private:
  std::shared_ptr<platform::NavigationBar> bar_;
  std::shared_ptr<platform::WebView> helpWebView_;
  std::function<void()> closeAction_;
};

}  // namespace tandor
