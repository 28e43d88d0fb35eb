#pragma once
// A tablet or phone whose root screen shows the file manager, in a fresh home folder, with the
// "stopLoading" notifications counted and a helper that reads the alerts shown.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filemanager/FileManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/DocumentInteractionController.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"

namespace tandor::testing {

class FileManagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AlertView::clearShownAlerts();
    platform::DocumentInteractionController::clearPresentedMenus();
    stopLoadingObserver = platform::NotificationCenter::defaultCenter().addObserver(
        kStopLoadingNotification, [this](const platform::Notification&) { ++stopLoadingCount; });
  }

  void TearDown() override {
    platform::Application::shared().setKeyWindow(nullptr);
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
    platform::UserDefaults::standard().removeObjectForKey(kRequiredVersionKey);
  }

  // The file manager made at start-up, its view shown by the root screen of a new window.
  std::shared_ptr<FileManager> showFileManager(bool pad = true) {
    platform::Device::setIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
    window = std::make_shared<platform::Window>();
    rootScreen = std::make_shared<platform::ViewController>();
    window->setRootViewController(rootScreen);
    window->makeKeyAndVisible();
    if (!manager) manager = FileManager::create();
    manager->view()->setFrame(rootScreen->view()->bounds());
    rootScreen->view()->addSubview(manager->view());
    return manager;
  }

  int selectedTag() const {
    auto* item = manager->tabBar()->selectedItem();
    return item ? item->tag() : -1;
  }

  // "title|message|first button|tag" of the alerts shown since the last call.
  static std::vector<std::string> takeAlerts() {
    std::vector<std::string> shown;
    for (const auto& alert : platform::AlertView::shownAlerts()) {
      shown.push_back(alert->title() + "|" + alert->message() + "|" + alert->buttonTitleAtIndex(0) + "|" +
                      std::to_string(alert->tag()));
    }
    platform::AlertView::clearShownAlerts();
    return shown;
  }

  testsupport::TempHome home;
  std::filesystem::path documents = home.path() / "Documents";
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::ViewController> rootScreen;
  std::shared_ptr<FileManager> manager;
  int stopLoadingCount = 0;
  platform::ObserverToken stopLoadingObserver;
};

}  // namespace tandor::testing
