// "Help & Support": a mail to the maker's support address, with the FAQ address and a line that
// describes the product and the device, composed over the root screen.
#include "browser/settings/BrowserSettingsController.h"

#include "common/CommonUtils.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Device.h"
#include "shell/SupportMail.h"

namespace tandor {

namespace {

using platform::localized;

void showMailError(platform::AlertViewDelegate* delegate, const std::string& message) {
  auto alert = std::make_shared<platform::AlertView>(localized("Mail Error"), message, delegate, std::nullopt,
                                                     std::vector<std::string>{localized("Dismiss")});
  alert->setTag(kMailErrorAlertTag);
  alert->show();
}

// The screen that a new modal screen goes on: the top of what `root` presents.
platform::ViewController& topPresenter(platform::ViewController& root) {
  platform::ViewController* top = &root;
  while (top->presentedViewController()) top = top->presentedViewController();
  return *top;
}

}  // namespace

void BrowserSettingsController::emailSupport() {
  if (!platform::MailComposeViewController::canSendMail()) {
    showMailError(this, localized("The email client on your device is not yet configured to send email."));
    return;
  }
  auto configuration = RatingPromptConfiguration::fromResources();
  std::string deviceLine = CommonUtils::trackProductName() + " on " + platform::Device::model() + ", " +
                           platform::Device::systemName() + " " + platform::Device::systemVersion();
  mailComposer_ = std::make_shared<platform::MailComposeViewController>();
  mailComposer_->setMailComposeDelegate(this);
  mailComposer_->setSubject("");
  mailComposer_->setToRecipients({configuration.supportAddress});
  mailComposer_->setMessageBody(supportMailBody(configuration.faqAddress, "<br/>", deviceLine), true);
  mailComposer_->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  platform::ViewController& root = presentingScreen();
  // The phone shows one screen at a time: the settings close first.
  if (!platform::Device::isPad() && root.presentedViewController()) root.dismissViewController(false);
  topPresenter(root).presentViewController(mailComposer_, true);
}

void BrowserSettingsController::mailComposeControllerDidFinishWithResult(
    platform::MailComposeViewController& controller, platform::MailComposeResult,
    const std::optional<platform::MailError>& error) {
  if (auto* presenter = controller.presentingViewController()) presenter->dismissViewController(true);
  platform::NotificationCenter::defaultCenter().post(kRedrawScreenNotification, this);
  if (error) {
    showMailError(this, platform::text::replaceAll(localized("Error mailing support. %@"), "%@", error->description));
  }
  if (&controller == mailComposer_.get()) {
    controller.setMailComposeDelegate(nullptr);
    mailComposer_.reset();
  }
}

}  // namespace tandor
