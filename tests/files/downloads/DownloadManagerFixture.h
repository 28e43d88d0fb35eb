#pragma once
// A download manager in a fresh home folder, a loopback server that holds named files (and
// answers ranges unless told not to), and what the manager posted and showed.
#include <gtest/gtest.h>

#include <map>
#include <mutex>

#include "files/downloads/DownloadManager.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/BandwidthLimit.h"
#include "platform/net/Reachability.h"
#include "platform/ui/AlertView.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace tandor::testing {

// Bytes that differ from position to position, so that a misplaced piece shows.
inline std::string patternBytes(std::size_t size, unsigned seed = 1) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251 + seed * 17) & 0xff);
  return bytes;
}

inline std::string fileText(const std::filesystem::path& path) {
  auto data = platform::readFile(path);
  return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
}

class DownloadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AlertView::clearShownAlerts();
    updates = platform::NotificationCenter::defaultCenter().addObserver(
        kUpdateDownloadNotification, [this](const platform::Notification&) { ++updateCount; });
  }
  void TearDown() override {
    if (manager) {
      for (const auto& entry : manager->downloads()) {
        if (entry->fileRequest) entry->fileRequest->cancel();
      }
    }
    platform::Reachability::setOverride(std::nullopt);
    platform::BandwidthLimit::shared().setBytesPerSecond(0);
  }

  // The server's files by path; a handler may change an answer (cut it, delay it).
  testsupport::TestHttpResponse serve(const testsupport::TestHttpRequest& request) {
    std::lock_guard lock(mutex);
    auto it = files.find(request.target);
    if (it == files.end()) return {404, {{"Content-Type", "text/html"}}, "<html>Not Found</html>"};
    auto answer = testsupport::contentAnswer(request, it->second, honourRange);
    if (adjust) adjust(request, answer);
    return answer;
  }

  std::shared_ptr<DownloadObject> entryNamed(const std::string& name) const {
    for (const auto& entry : manager->downloads()) {
      if (entry->fileName == name) return entry;
    }
    return nullptr;
  }
  // Starts a download whose first answer is cut after 250000 bytes; answers its entry once the
  // cut has failed it.
  std::shared_ptr<DownloadObject> downloadCutOnce(const std::string& path, const std::string& name) {
    auto requests = std::make_shared<int>(0);
    adjust = [requests](const testsupport::TestHttpRequest&, testsupport::TestHttpResponse& answer) {
      if (++*requests == 1) answer.cutAfterBodyBytes = 250000;
    };
    manager->downloadFileFileName(url(path), name);
    auto entry = entryNamed(name);
    EXPECT_TRUE(runUntil([&] { return entry->status == DownloadObject::kPausedOrFailed; }));
    return entry;
  }
  // Serves three parts "/a.ts", "/b.ts" and "/c.ts" of different bytes; their addresses in order.
  std::vector<std::string> serveThreeParts() {
    files["/a.ts"] = patternBytes(40000, 1);
    files["/b.ts"] = patternBytes(30000, 2);
    files["/c.ts"] = patternBytes(20000, 3);
    return {url("/a.ts"), url("/b.ts"), url("/c.ts")};
  }
  void pressResume(const std::shared_ptr<DownloadObject>& entry) {
    UIDownloadManagerButton resumeButton;
    resumeButton.downloadObject = entry;
    manager->resumeDownloadEvent(resumeButton);
  }
  bool waitUntilNoDownloads() {
    return runUntil([this] { return manager->downloads().empty(); });
  }
  // "title|message" of the alerts shown since the last call.
  static std::vector<std::string> takeAlerts() {
    std::vector<std::string> shown;
    for (const auto& alert : platform::AlertView::shownAlerts())
      shown.push_back(alert->title() + "|" + alert->message());
    platform::AlertView::clearShownAlerts();
    return shown;
  }
  std::filesystem::path downloads() const { return DownloadManager::downloadsFolder(); }
  std::string url(const std::string& path) const { return server.url(path); }

  testsupport::TempHome home;
  std::mutex mutex;
  std::map<std::string, std::string> files;
  bool honourRange = true;
  std::function<void(const testsupport::TestHttpRequest&, testsupport::TestHttpResponse&)> adjust;
  testsupport::TestHttpServer server{[this](const testsupport::TestHttpRequest& r) { return serve(r); }};
  std::shared_ptr<DownloadManager> manager = DownloadManager::init();
  int updateCount = 0;
  platform::ObserverToken updates;
};

}  // namespace tandor::testing
