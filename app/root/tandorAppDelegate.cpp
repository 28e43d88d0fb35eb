#include "app/root/tandorAppDelegate.h"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <utility>

#include "browser/sharing/FacebookAppController.h"
#include "platform/cloud/DropboxSession.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UncaughtErrors.h"
#include "platform/media/MediaAddress.h"
#include "platform/net/Url.h"
#include "platform/services/Analytics.h"
#include "platform/services/SocialInstall.h"
#include "platform/services/SocialSession.h"
#include "platform/ui/Device.h"
#include "shell/ProductSchemes.h"

namespace tandor {

namespace {

// Records an exception that nothing caught before the process ends, and names it in one line.
[[noreturn]] void reportUncaughtException() {
  const std::string what = platform::uncaughtErrorText();
  platform::printUncaughtError(what);
  platform::Analytics::shared().reportUncaughtException(what);
  std::abort();
}

}  // namespace

tandorAppDelegate::tandorAppDelegate(std::shared_ptr<platform::EventInterceptWindow> window,
                                     std::shared_ptr<tandorViewController> viewController,
                                     RemoteSessionSwitch& sessions)
    : window_(std::move(window)), viewController_(std::move(viewController)), sessions_(sessions) {}

tandorAppDelegate::~tandorAppDelegate() {
  terminateTimer_.stop();
  endBackgroundTask();  // its expiry handler would call this delegate
}

bool tandorAppDelegate::applicationDidFinishLaunchingWithOptions(platform::Application& application,
                                                                 const platform::Dictionary&) {
  application.setStatusBarHidden(true);
  platform::Analytics::shared().createTracker(kWebAnalyticsTrackingId, kWebAnalyticsDispatchSeconds, true);
  std::set_terminate(reportUncaughtException);
  window_->setRootViewController(viewController_);
  window_->makeKeyAndVisible();
  platform::Analytics::shared().startSession(
      platform::Device::idiom() == platform::UserInterfaceIdiom::Pad ? kTabletAnalyticsKey : kPhoneAnalyticsKey);
  return true;
}

void tandorAppDelegate::armTerminateTimer() {
  terminateTimer_.start(kSessionEndSeconds, false, [this] { terminateFlash(); });
}

void tandorAppDelegate::terminateFlash() { sessions_.terminateFlash(); }

void tandorAppDelegate::applicationWillResignActive(platform::Application&) { armTerminateTimer(); }

void tandorAppDelegate::applicationDidEnterBackground(platform::Application& application) {
  // A task still running from an earlier trip to the background is ended first: one at a time.
  endBackgroundTask();
  backgroundTask_ = application.beginBackgroundTaskWithExpirationHandler([this] {
    terminateTimer_.stop();
    terminateFlash();
    endBackgroundTask();
  });
  armTerminateTimer();  // the 30 s count restarts on reaching the background
  sessions_.enterBackground();
  if (auto fileManager = viewController_->fileManager()) fileManager->enterBackground();
}

void tandorAppDelegate::endBackgroundTask() {
  if (backgroundTask_ == platform::Application::kInvalidBackgroundTask) return;
  platform::Application::shared().endBackgroundTask(backgroundTask_);
  backgroundTask_ = platform::Application::kInvalidBackgroundTask;
}

void tandorAppDelegate::applicationDidBecomeActive(platform::Application&) {
  terminateTimer_.stop();
  if (auto social = platform::SocialSession::activeSession()) social->handleDidBecomeActive();
  platform::publishInstall(FacebookAppController::applicationId());
}

void tandorAppDelegate::applicationWillEnterForeground(platform::Application&) {
  terminateTimer_.stop();
  endBackgroundTask();
  if (auto fileManager = viewController_->fileManager()) fileManager->enterForeground();
}

void tandorAppDelegate::applicationWillTerminate(platform::Application&) {
  // The cached token stays: the next start signs in with it.
  if (auto social = platform::SocialSession::activeSession()) social->close();
}

bool tandorAppDelegate::applicationOpenURLSourceApplicationAnnotation(platform::Application&, const std::string& url,
                                                                      const std::string&, const platform::Value&) {
  // The social network's sign-in callback belongs to its session alone.
  if (auto social = platform::SocialSession::activeSession(); social && social->handleOpenURL(url)) return true;
  if (handOverToDropbox(url)) return true;
  if (url.empty()) return true;
  openFile(url);
  openSchemeAddress(url);
  return true;
}

bool tandorAppDelegate::handOverToDropbox(const std::string& url) {
  auto& dropbox = platform::DropboxSession::shared();
  if (!dropbox.handleOpenURL(url)) return false;
  if (dropbox.isLinked()) {
    auto fileManager = viewController_->fileManager();
    if (auto documents = fileManager ? fileManager->fileList() : nullptr) documents->refresh();
  }
  return true;
}

void tandorAppDelegate::openFile(const std::string& url) {
  auto fileManager = viewController_->fileManager();
  if (!fileManager) return;
  auto parsed = platform::Url::parse(url);
  if (!parsed || parsed->scheme() != "file") return;
  const std::string path = platform::localPathOf(url);
  if (path.empty()) {
    platform::logWarning("file address not opened, it names no file of this machine: " + url);
    return;
  }
  // The file manager moves the file: only a regular file named whole is taken, never what a
  // symbolic link points to, nor a path cut short by a NUL.
  std::error_code error;
  if (path.find('\0') != std::string::npos ||
      !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) {
    platform::logWarning("file address not opened, it names no regular file: " + url);
    return;
  }
  fileManager->setUrlOpenFile(path);
  fileManager->playOpenUrlItemIfNeeded();
  // The person who handed the file over sees it where it now is.
  viewController_->showFileManager();
}

void tandorAppDelegate::openSchemeAddress(const std::string& url) {
  auto target = addressForProductScheme(url);
  if (!target) return;
  if (!platform::Url::parse(target->address)) {
    platform::logWarning("handed-over address not loaded, it is no valid URL: " + target->address);
    return;
  }
  if (target->startsSession) sessions_.startFlashSession();
  openWebAddress(target->address);
}

void tandorAppDelegate::openWebAddress(const std::string& address) {
  // Each address loads in the active tab, as one typed into the address bar would.
  auto tab = viewController_->browserViewController()->activeBrowserObject();
  if (!tab) {
    platform::logWarning("handed-over address not loaded, no tab is active: " + address);
    return;
  }
  if (auto* content = tab->content()) content->loadRequest(address);
  tab->updateLocationWithUrlAndTitle(address, std::string(kHandedOverTitle));
}

}  // namespace tandor
