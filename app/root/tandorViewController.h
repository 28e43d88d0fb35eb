#pragma once
// The root screen: it stacks the browser screen's view, the banner strip and (when asked) the
// file manager; wraps the browser's settings screen in a navigation controller once per
// process; presents the web pages screen, the file manager's Downloads and Documents tabs and
// the mail sheet that shares the current page's address; and passes rotation on.
#include <memory>
#include <string>
#include <vector>

#include "browser/BrowserViewController.h"
#include "common/SharedNotifications.h"
#include "filemanager/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/services/MailComposeViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "shell/AdViewController.h"

namespace tandor {

class tandorViewController : public platform::ViewController, public platform::MailComposeViewControllerDelegate {
 public:
  tandorViewController(std::shared_ptr<BrowserViewController> browser, std::shared_ptr<AdViewController> strip,
                       std::shared_ptr<FileManager> fileManager);
  ~tandorViewController() override;

  const std::shared_ptr<BrowserViewController>& browserViewController() const { return browserViewController_; }
  void setBrowserViewController(std::shared_ptr<BrowserViewController> browser) {
    browserViewController_ = std::move(browser);
  }
  const std::shared_ptr<AdViewController>& adViewController() const { return adViewController_; }
  void setAdViewController(std::shared_ptr<AdViewController> strip) { adViewController_ = std::move(strip); }
  const std::shared_ptr<FileManager>& fileManager() const { return fileManager_; }
  void setFileManager(std::shared_ptr<FileManager> fileManager) { fileManager_ = std::move(fileManager); }

  // The process's navigation controller around the browser's settings screen (nullptr before
  // the first view load).
  static const std::shared_ptr<platform::NavigationController>& settingsNavigationController();

  void showWebPageMenu();
  void showDownloadManager() { showFileManagerTab(FileManager::kTabDownloads); }
  void showFileManager() { showFileManagerTab(FileManager::kTabDocuments); }
  // Closes the settings screen, then offers the active tab's address in a mail.
  void shareLinkByMail();

  void mailComposeControllerDidFinishWithResult(platform::MailComposeViewController& composer,
                                                platform::MailComposeResult result,
                                                const std::optional<platform::MailError>& error) override;

  // The mail's HTML body: a link to `address`, then a "Shared via" link to `downloadLink`; both
  // go in HTML-escaped, so that no address can break out of its link.
  static std::string mailBody(const std::string& address, const std::string& downloadLink);

  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::kInterfaceOrientationMaskAll;
  }

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidUnload() override;
  void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
  // The browser screen turns with this one (will-rotate and did-rotate); the file manager hears
  // did-rotate after it.
  std::vector<platform::ViewController*> shownChildren() const override;

 private:
  void showFileManagerTab(int tag);
  void composeMail();

  std::shared_ptr<BrowserViewController> browserViewController_;
  std::shared_ptr<AdViewController> adViewController_;
  std::shared_ptr<FileManager> fileManager_;
  std::vector<platform::ObserverToken> observers_;
};

}  // namespace tandor
