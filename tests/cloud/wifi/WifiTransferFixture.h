#pragma once
// The Wi-Fi transfer server on a loopback address and a free port, over a fresh documents
// folder, with the notifications it posted and the alerts shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/wifi/WiFiHTTPConnection.h"
#include "cloud/wifi/WifiTransferProvider.h"
#include "common/IListProvider.h"
#include "filemanager/FileManager.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/AlertView.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor::testing {

class WifiTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main run loop belongs to the thread that first asks for it: this one, not the server's
    // address lookup, which would otherwise wait for itself to show its alert.
    platform::RunLoop::main();
    platform::AlertView::clearShownAlerts();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {kShowActivityViewNotification, kShowActivityViewCloseNotification,
                             kNewFileUploadedNotification, ListProviderUpdateNotification}) {
      observers.push_back(center.addObserver(name, [this, name](const platform::Notification& n) {
        auto message = n.userInfo.count(kMessageKey) ? n.userInfo.at(kMessageKey).stringValue() : std::nullopt;
        posted.push_back(std::string(name) + (message ? "|" + *message : ""));
        postedOnMain = postedOnMain && platform::RunLoop::isMainThread();
      }));
    }
    WifiTransferProvider::setListeningAddress("127.0.0.1", 0);
    provider = WifiTransferProvider::initWithPath(documents.string());
  }
  void TearDown() override {
    provider->stopServer();
    platform::RunLoop::main().poll();
  }

  // Starts the server and waits for its address report.
  void start() {
    ASSERT_TRUE(provider->startServer());
    ASSERT_TRUE(platform::RunLoop::main().runUntil([] { return !platform::AlertView::shownAlerts().empty(); },
                                                   testsupport::kPatience));
    platform::AlertView::clearShownAlerts();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(WifiTransferProvider::listeningPort()) + path;
  }
  platform::HttpResult get(const std::string& path) {
    return platform::HttpClient::performSynchronously({.url = url(path)});
  }
  // Runs the main run loop until `count` notifications were posted.
  bool waitForPosts(std::size_t count) {
    return platform::RunLoop::main().runUntil([&] { return posted.size() >= count; }, testsupport::kPatience);
  }
  static void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(path, text));
  }
  static std::string read(const std::filesystem::path& path) {
    auto data = platform::readFile(path);
    return data ? std::string(data->begin(), data->end()) : "<missing>";
  }
  static std::vector<std::string> takeAlerts() {
    std::vector<std::string> shown;
    for (const auto& alert : platform::AlertView::shownAlerts())
      shown.push_back(alert->title() + "|" + alert->message());
    platform::AlertView::clearShownAlerts();
    return shown;
  }

  testsupport::TempHome home;
  std::filesystem::path documents = platform::AppFolders::documents();
  std::shared_ptr<WifiTransferProvider> provider;
  std::vector<std::string> posted;
  bool postedOnMain = true;
  std::vector<platform::ObserverToken> observers;
};

}  // namespace tandor::testing
