/*
 * Composes the root view from parts it is given and keeps one settings navigation controller, held
 * outside the object, for as long as the view is loaded. Loading the view hooks four notifications
 * to the screen's own actions, so the menu, the file manager tabs and mail sharing can be started
 * without a pointer to it. Mail sharing may span two appearances of the screen: a file-wide flag
 * carries the request from the dismissal of the settings to viewDidAppear, which resumes it.
 */
#include "app/root/tandorViewController.h"

#include "browser/CrashWarningPage.h"
#include "browser/lists/SimpleTableViewController.h"
#include "browser/settings/BrowserSettingsController.h"
#include "common/CommonUtils.h"
#include "common/SharedNotifications.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Text.h"
#include "platform/services/Analytics.h"
#include "platform/ui/AlertView.h"

namespace tandor {

namespace {

// One for the whole process: a view unload forgets it, the next load makes another.
std::shared_ptr<platform::NavigationController>& processSettingsNavigation() {
  // Returned by reference so that callers can fill or reset the one shared slot; it is empty until
  // the first view load.
  static std::shared_ptr<platform::NavigationController> controller;
  return controller;
}

// True between the two phases of the mail sharing.
bool mailPending = false;

}  // namespace

// The strip and the file manager may be null and are tested before use; the browser is
// dereferenced untested, so it must be set before the view loads.
tandorViewController::tandorViewController(std::shared_ptr<BrowserViewController> browser,
                                           std::shared_ptr<AdViewController> strip,
                                           std::shared_ptr<FileManager> fileManager)
    : browserViewController_(std::move(browser)),
      adViewController_(std::move(strip)),
      fileManager_(std::move(fileManager)) {}

// The settings navigation controller wraps this screen's browser settings: it goes with it.
tandorViewController::~tandorViewController() { processSettingsNavigation().reset(); }

// The reference follows the shared slot and turns null when the view unloads; copy the pointer to
// keep the controller longer.
const std::shared_ptr<platform::NavigationController>& tandorViewController::settingsNavigationController() {
  return processSettingsNavigation();
}

void tandorViewController::viewDidLoad() {
  auto& analytics = platform::Analytics::shared();
  analytics.setScreenName(CommonUtils::trackProductName());
  analytics.sendScreenView(CommonUtils::trackProductName());

  browserViewController_->setPresentingScreen(this);
  browserViewController_->setAdViewController(adViewController_.get());
  view()->addSubview(browserViewController_->view());
  // Added after the browser's view, so the strip lies above it.
  if (adViewController_) view()->addSubview(adViewController_->view());

  auto& settingsNavigation = processSettingsNavigation();
  // An existing controller is kept as it is, and the browser is handed one only when it is created
  // here.
  if (!settingsNavigation) {
    settingsNavigation =
        std::make_shared<platform::NavigationController>(browserViewController_->browserSettingsController());
    settingsNavigation->setNavigationBarHidden(false, false);
    browserViewController_->setSettingsNavigationController(settingsNavigation);
  }

  auto& center = platform::NotificationCenter::defaultCenter();
  // The handlers capture this, so their tokens live in observers_, which viewDidUnload empties
  // before another load registers them again.
  observers_.push_back(center.addObserver(kShareLinkByMailNotification, [this](const auto&) { shareLinkByMail(); }));
  observers_.push_back(center.addObserver(kShowWebPageMenuNotification, [this](const auto&) { showWebPageMenu(); }));
  observers_.push_back(center.addObserver(kShowFileManagerNotification, [this](const auto&) { showFileManager(); }));
  observers_.push_back(
      center.addObserver(kShowDownloadManagerNotification, [this](const auto&) { showDownloadManager(); }));
}

void tandorViewController::viewDidUnload() {
  observers_.clear();
  // A later load shows a strip only if setAdViewController has supplied one since.
  adViewController_.reset();
  processSettingsNavigation().reset();
}

void tandorViewController::viewDidAppear(bool) {
  // Picks up a share that was waiting for the settings screen to close; other appearances do
  // nothing.
  if (mailPending) shareLinkByMail();
}

void tandorViewController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  // Asks whether the view is loaded first, so that a file manager never opened is left alone.
  if (fileManager_ && fileManager_->isViewLoaded())
    fileManager_->rotateToInterfaceOrientation(interfaceOrientation(), 0);
}

std::vector<platform::ViewController*> tandorViewController::shownChildren() const {
  return {browserViewController_.get()};
}

void tandorViewController::showWebPageMenu() {
  if (auto pages = browserViewController_->simpleTableViewController()) presentViewController(pages, false);
}

void tandorViewController::showFileManagerTab(int tag) {
  if (!fileManager_) return;
  // The file manager's Browser tab closes it: the browser screen underneath shows again.
  fileManager_->setBrowserTabShown([weak = std::weak_ptr<FileManager>(fileManager_)] {
    // The callback is given to the file manager itself, so it holds only a weak pointer that
    // cannot keep its owner alive.
    auto files = weak.lock();
    if (files && files->isViewLoaded()) files->view()->removeFromSuperview();
  });
  auto bounds = view()->bounds();
  fileManager_->view()->setFrame({0, 0, bounds.size.width, bounds.size.height});
  view()->addSubview(fileManager_->view());
  fileManager_->showTab(tag);
}

// With the settings open, the first call sets the flag and dismisses them, then viewDidAppear
// calls again and the set flag leads straight to composing. With nothing to dismiss, one call does
// both. A call made while the flag is set counts as the second phase.
void tandorViewController::shareLinkByMail() {
  if (!mailPending) {
    mailPending = true;
    auto& settingsNavigation = processSettingsNavigation();
    if (settingsNavigation && settingsNavigation->presentingViewController()) {
      settingsNavigation->dismissViewController(true);
      return;  // the second phase runs when this screen appears again
    }
    // Nothing to close, so no appearance would follow: the second phase runs now.
  }
  // Cleared before composing, so that the appearance after the mail sheet closes does not open
  // another.
  mailPending = false;
  composeMail();
}

void tandorViewController::composeMail() {
  if (!platform::MailComposeViewController::canSendMail()) {
    auto alert = std::make_shared<platform::AlertView>(
        platform::localized("Mail Error"),
        platform::localized("The email client on your device is not yet configured to send email."), nullptr,
        platform::localized("Dismiss"));
    alert->setTag(kMailErrorAlertTag);
    alert->show();
    return;
  }
  // Without an active tab the mail is still offered, with an empty address in its link.
  auto tab = browserViewController_->activeBrowserObject();
  auto composer = std::make_shared<platform::MailComposeViewController>();
  composer->setMailComposeDelegate(this);
  composer->setSubject("");
  // The "Shared via" link is the browser's sharing controller's download link, which the
  // configuration profile sets.
  composer->setMessageBody(
      mailBody(tab ? tab->weburl() : std::string(), browserViewController_->facebookAppController()->downloadlink()),
      true);
  composer->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
  presentViewController(composer, true);
}

std::string tandorViewController::mailBody(const std::string& address, const std::string& downloadLink) {
  // Escaped once for both the href and the visible text: "?a=1&b=2" goes in as "?a=1&amp;b=2" and
  // the reader sees the original.
  const std::string safeAddress = platform::text::escapeHTML(address);
  return std::string("<br/><br/>URL: <a href=\"") + safeAddress + "\">" + safeAddress +
         "</a><br/>Shared via <a href=\"" + platform::text::escapeHTML(downloadLink) +
         "\">Quillmere Vantor Browser </a>";
}

// Sent, cancelled or failed, the outcome is ignored: the sheet closes and a redraw is requested in
// every case.
void tandorViewController::mailComposeControllerDidFinishWithResult(platform::MailComposeViewController&,
                                                                    platform::MailComposeResult,
                                                                    const std::optional<platform::MailError>&) {
  dismissViewController(true);
  platform::NotificationCenter::defaultCenter().post(kRedrawScreenNotification, this);
}

}  // namespace tandor
