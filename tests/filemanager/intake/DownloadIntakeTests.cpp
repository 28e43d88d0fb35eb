#include <future>

#include "common/TextPrompt.h"
#include "files/downloads/DownloadListItem.h"
#include "platform/foundation/Files.h"
#include "tests/filemanager/FileManagerFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/TestHttpServer.h"

namespace tandor::testing {

namespace fs = std::filesystem;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

namespace {

std::string readText(const fs::path& path) {
  auto data = platform::readFile(path);
  return data ? std::string(data->begin(), data->end()) : "<missing>";
}

}  // namespace

class DownloadIntakeTest : public FileManagerFixture {
 protected:
  void SetUp() override {
    FileManagerFixture::SetUp();
    showFileManager();
  }
  void TearDown() override {
    // A playlist still held is let go, so that the server's end does not wait for it.
    try {
      releaseHeld.set_value();
    } catch (const std::future_error&) {
    }
    for (const auto& entry : manager->downloadListProvider()->downloads()) {
      if (entry->fileRequest) entry->fileRequest->cancel();
    }
    FileManagerFixture::TearDown();
  }

  TestHttpResponse serve(const TestHttpRequest& request) {
    auto path = request.target;
    if (path == "/files/report.pdf") return {200, {{"Content-Type", "application/pdf"}}, "%PDF-report"};
    if (path == "/files/other.pdf") return {200, {{"Content-Type", "application/pdf"}}, "%PDF-other"};
    if (path == "/live/list.m3u8") {
      return {200,
              {{"Content-Type", "application/vnd.apple.mpegurl"}},
              "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nseg0.ts\n#EXTINF:10,\nseg1.ts\n#EXTINF:10,\nseg2.ts\n"
              "#EXT-X-ENDLIST\n"};
    }
    // The held answers come once the test lets them go (or after a while, so that a stuck test still ends).
    if (path == "/held/list.m3u8") {
      heldReleased.wait_for(std::chrono::seconds(90));
      return {200, {{"Content-Type", "application/vnd.apple.mpegurl"}}, "#EXTM3U\n/live/seg0.ts\n/live/seg1.ts\n"};
    }
    if (path == "/held/file.zip") {
      heldReleased.wait_for(std::chrono::seconds(90));
      return {200, {{"Content-Type", "application/zip"}}, "PK-held"};
    }
    if (path.starts_with("/live/seg")) return {200, {{"Content-Type", "video/mp2t"}}, "[" + path.substr(6) + "]"};
    if (path == "/media/song") return {200, {{"Content-Type", "audio/mpeg"}}, std::string(4000, '\xff')};
    return {404, {{"Content-Type", "text/html"}}, "<html>missing</html>"};
  }

  void post(const char* name, platform::Value object) {
    platform::NotificationCenter::defaultCenter().post(name, nullptr, {{kDownloadObjectKey, std::move(object)}});
  }
  TextPrompt* prompt() const { return dynamic_cast<TextPrompt*>(manager->presentedViewController()); }
  bool waitForPrompt() {
    return platform::RunLoop::main().runUntil([&] { return prompt() != nullptr; }, testsupport::kPatience);
  }
  void answer(const std::string& name) {
    prompt()->textControl()->setText(name);
    prompt()->okaySelected();
  }
  bool waitForDownloads() {
    return platform::RunLoop::main().runUntil([&] { return manager->downloadListProvider()->downloads().empty(); },
                                              testsupport::kPatience);
  }
  fs::path downloads() const { return DownloadManager::downloadsFolder(); }

  std::promise<void> releaseHeld;
  std::shared_future<void> heldReleased = releaseHeld.get_future().share();
  testsupport::TestHttpServer server{[this](const TestHttpRequest& r) { return serve(r); }};
};

TEST_F(DownloadIntakeTest, APlainLinkIsSavedUnderTheConfirmedName) {
  post(kStartDownloadNotification, platform::Value(server.url("/files/report.pdf")));
  ASSERT_TRUE(prompt());
  EXPECT_EQ(prompt()->promptText(), "Save Download as ...");
  EXPECT_EQ(prompt()->initText(), "report.pdf");
  answer("../q1 report.pdf");  // a name is one entry of the Downloads folder
  EXPECT_FALSE(manager->downloadUrl());
  EXPECT_EQ(manager->tabBar()->items()[1]->badgeValue(), "1");
  ASSERT_TRUE(waitForDownloads());
  EXPECT_EQ(readText(downloads() / "_q1 report.pdf"), "%PDF-report");  // the separator became "_"
  EXPECT_FALSE(fs::exists(documents / "q1 report.pdf"));
  EXPECT_EQ(manager->tabBar()->items()[1]->badgeValue(), std::nullopt);
}

// The shown Downloads list is refreshed every second only while a download runs: a download
// starting or resumed brings the refresh, one ending or paused stops it, and at rest nothing
// wakes the program for it.
TEST_F(DownloadIntakeTest, TheDownloadsListIsRefreshedOnlyWhileADownloadRuns) {
  manager->showTab(FileManager::kTabDownloads);
  const auto& refresh = manager->downloadRefreshTimer();
  EXPECT_FALSE(refresh.isActive()) << "refreshed with no download";
  post(kStartDownloadNotification, platform::Value(server.url("/held/file.zip")));
  ASSERT_TRUE(prompt());
  answer("held.zip");
  ASSERT_EQ(manager->downloadListProvider()->downloads().size(), 1u);
  auto entry = manager->downloadListProvider()->downloads().front();
  EXPECT_TRUE(refresh.isActive()) << "not refreshed while the download runs";

  UIDownloadManagerButton button;
  button.downloadObject = entry;
  manager->downloadListProvider()->pauseDownloadEvent(button);
  EXPECT_FALSE(refresh.isActive()) << "refreshed while the only download is paused";
  manager->downloadListProvider()->resumeDownloadEvent(button);
  EXPECT_TRUE(refresh.isActive()) << "not refreshed once the download is resumed";

  releaseHeld.set_value();
  ASSERT_TRUE(waitForDownloads());
  EXPECT_EQ(readText(downloads() / "held.zip"), "PK-held");
  EXPECT_FALSE(refresh.isActive()) << "refreshed after the last download ended";
}

TEST_F(DownloadIntakeTest, CancelStartsNothingAndForgetsTheAddress) {
  post(kStartDownloadNotification, platform::Value(server.url("/files/report.pdf")));
  ASSERT_TRUE(prompt());
  prompt()->cancelSelected();
  EXPECT_FALSE(manager->downloadUrl());
  EXPECT_TRUE(manager->downloadListProvider()->downloads().empty());
  EXPECT_FALSE(prompt());
}

TEST_F(DownloadIntakeTest, AnAnswerAppliesToTheAddressItWasAskedFor) {
  post(kStartDownloadNotification, platform::Value(server.url("/files/report.pdf")));
  auto* first = prompt();
  ASSERT_TRUE(first);
  post(kStartDownloadNotification, platform::Value(server.url("/files/other.pdf")));  // its prompt waits its turn
  ASSERT_EQ(prompt(), first);
  answer("first.pdf");
  ASSERT_TRUE(waitForDownloads());
  EXPECT_EQ(readText(downloads() / "first.pdf"), "%PDF-report");
}

TEST_F(DownloadIntakeTest, ASegmentPlaylistIsPromptedUnderItsFirstSegmentAndJoined) {
  post(kStartDownloadNotification, platform::Value(server.url("/live/list.m3u8")));
  ASSERT_TRUE(waitForPrompt());
  EXPECT_EQ(prompt()->initText(), "seg0.ts");
  ASSERT_TRUE(manager->downloadMultipleUrl());
  EXPECT_EQ(manager->downloadMultipleUrl()->size(), 3u);
  answer("show.ts");
  ASSERT_TRUE(waitForDownloads());
  EXPECT_EQ(readText(downloads() / "show.ts"), "[seg0.ts][seg1.ts][seg2.ts]");
}

// The playlist is fetched off the main thread: a server slow to answer (or naming many more
// playlists) does not hold the window, and the prompt comes once the segments are known.
TEST_F(DownloadIntakeTest, APlaylistSlowToAnswerDoesNotHoldTheMainThread) {
  post(kStartDownloadNotification, platform::Value(server.url("/held/list.m3u8")));
  EXPECT_FALSE(prompt());
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !server.requests().empty(); }, testsupport::kPatience));
  releaseHeld.set_value();
  ASSERT_TRUE(waitForPrompt());
  EXPECT_EQ(prompt()->initText(), "seg0.ts");
  ASSERT_TRUE(manager->downloadMultipleUrl());
  EXPECT_EQ(*manager->downloadMultipleUrl(),
            (std::vector<std::string>{server.url("/live/seg0.ts"), server.url("/live/seg1.ts")}));
}

TEST_F(DownloadIntakeTest, AnEmptySegmentListIsStillPromptedAsUnknown) {
  post(kStartDownloadNotification, platform::Value(platform::Array{}));
  ASSERT_TRUE(prompt());
  EXPECT_EQ(prompt()->initText(), "download.unknown");
}

TEST_F(DownloadIntakeTest, AudioAndPlaylistAddressesAreResolvedInTheHiddenWebView) {
  post(kStartDownloadAudioVideoNotification, platform::Value(server.url("/media/song")));
  ASSERT_TRUE(manager->webview());
  EXPECT_FALSE(manager->webview()->superview());
  EXPECT_EQ(manager->webview()->frame().size.width, 1);
  ASSERT_TRUE(waitForPrompt());
  EXPECT_TRUE(prompt()->initText().starts_with("song")) << prompt()->initText();
  answer("song.mp3");
  ASSERT_TRUE(waitForDownloads());
  EXPECT_EQ(readText(downloads() / "song.mp3"), std::string(4000, '\xff'));
  // The empty page that ends the media load asks for no second name.
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return !manager->webview()->isLoading(); }, testsupport::kPatience));
  platform::RunLoop::main().poll();
  EXPECT_FALSE(prompt()) << prompt()->initText();

  // A playlist address loaded the same way is expanded into its segments, not saved as text.
  // (One test: the engine process starts once, in this test's home folder.)
  post(kStartDownloadAudioVideoNotification, platform::Value(server.url("/live/list.m3u8")));
  ASSERT_TRUE(waitForPrompt());
  EXPECT_EQ(prompt()->initText(), "seg0.ts");
  ASSERT_TRUE(manager->downloadMultipleUrl());
  EXPECT_EQ(manager->downloadMultipleUrl()->size(), 3u);
}

}  // namespace tandor::testing
