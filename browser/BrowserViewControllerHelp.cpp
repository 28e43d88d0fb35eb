// The browser screen's help dialog: a page shown in a form sheet over the root screen.
#include "browser/BrowserViewController.h"

namespace tandor {

void BrowserViewController::openURLinDialog(const std::string& url) {
  if (!helpDialogController_) {
    helpDialogController_ = std::make_shared<HelpDialogController>();
    helpDialogController_->setCloseAction([this] { dismissHelp(); });
  }
  platform::URLRequest request;
  request.url = url;
  helpDialogController_->helpWebView().loadRequest(request);
  if (helpDialogShown_) return;
  helpDialogShown_ = true;
  helpDialogController_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  presentingScreen().presentViewController(helpDialogController_, true);
}

void BrowserViewController::dismissHelp() {
  if (presentingScreen().presentedViewController()) presentingScreen().dismissViewController(true);
  helpDialogShown_ = false;
}

}  // namespace tandor
