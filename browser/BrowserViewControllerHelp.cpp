// The browser screen's help dialog: a page shown in a form sheet over the root screen.
#include "browser/BrowserViewControllerMembers.h"

namespace tandor {

void BrowserViewController::openURLinDialog(const std::string& url) {
  if (!m_->helpDialogController_) {
    m_->helpDialogController_ = std::make_shared<HelpDialogController>();
    m_->helpDialogController_->setCloseAction([this] { dismissHelp(); });
  }
  platform::URLRequest request;
  request.url = url;
  m_->helpDialogController_->helpWebView().loadRequest(request);
  if (m_->helpDialogShown_) return;
  m_->helpDialogShown_ = true;
  m_->helpDialogController_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  m_->presentingScreen().presentViewController(m_->helpDialogController_, true);
}

void BrowserViewController::dismissHelp() {
  if (m_->presentingScreen().presentedViewController()) m_->presentingScreen().dismissViewController(true);
  m_->helpDialogShown_ = false;
}

}  // namespace tandor
