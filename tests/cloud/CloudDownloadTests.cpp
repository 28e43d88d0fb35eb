// A cloud download into a local folder: the file takes its name only once whole, and a transfer
// that fails, is cut, is cancelled or finds its name taken leaves the folder as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/AuthorizedRequest.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FileDownload.h"
#include "tests/support/Patience.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;

const std::string kBody(300000, 'c');

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct DownloadCase {
  const char* what;
  TestHttpResponse answer;
  bool takeTheNameMeanwhile = false;
  bool succeeds = false;
};

void PrintTo(const DownloadCase& test, std::ostream* out) { *out << test.what; }

class CloudDownloadTest : public ::testing::TestWithParam<DownloadCase> {
 protected:
  testsupport::TempHome home;
};

TEST_P(CloudDownloadTest, TheFileTakesItsNameOnlyWhenWholeAndNothingElseIsLeft) {
  const DownloadCase& test = GetParam();
  testsupport::TestHttpServer server([&](const TestHttpRequest&) { return test.answer; });
  fs::path folder = home.path() / "Documents";
  fs::create_directories(folder);
  auto target = folder / "copy.bin";
  std::optional<CloudReply> reply;
  HttpRequest request;
  request.url = server.url("/content");
  AuthorizedRequestOptions options;
  options.downloadPath = target;
  options.onProgress = [&](const HttpProgress& progress) {
    if (test.takeTheNameMeanwhile) {
      if (!fs::exists(target)) writeFileAtomically(target, std::string_view("mine"));
    } else if (progress.bytesReceived > 0) {
      EXPECT_FALSE(fs::exists(target));  // while the body comes, nothing is under the real name
    }
  };
  sendAuthorized(
      nullptr, request, {}, [&](const CloudReply& r) { reply = r; }, options);
  ASSERT_TRUE(runUntil([&] { return reply.has_value(); }));
  EXPECT_EQ(reply->ok(), test.succeeds);
  auto names = namesIn(folder);
  if (!test.succeeds && !test.takeTheNameMeanwhile) {
    EXPECT_TRUE(names.empty());
    return;
  }
  EXPECT_EQ(names, std::vector<std::string>{"copy.bin"});
  // The whole body, or the file made meanwhile, kept as it was.
  EXPECT_EQ(readFile(target).value_or(Data{}).size(), test.succeeds ? kBody.size() : 4u);
}

INSTANTIATE_TEST_SUITE_P(Answers, CloudDownloadTest,
                         ::testing::Values(DownloadCase{"whole", {.body = kBody}, false, true},
                                           DownloadCase{"the server stops mid-body",
                                                        {.body = kBody, .cutAfterBodyBytes = 100000}},
                                           DownloadCase{"refused", {.status = 500, .body = "no"}},
                                           DownloadCase{"the name taken meanwhile", {.body = kBody}, true}),
                         [](const auto& info) {
                           std::string name = info.param.what;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           std::erase(name, '-');
                           return name;
                         });

TEST(CloudDownloadCancelTest, ACancelledDownloadLeavesNothing) {
  testsupport::TempHome home;
  testsupport::TestHttpServer server([](const TestHttpRequest&) {
    return TestHttpResponse{.body = kBody, .cutAfterBodyBytes = 100000, .stallAtCut = true};
  });
  fs::path folder = home.path() / "Documents";
  fs::create_directories(folder);
  long long received = 0;
  bool reported = false;
  HttpRequest request;
  request.url = server.url("/content");
  AuthorizedRequestOptions options;
  options.downloadPath = folder / "copy.bin";
  options.onProgress = [&](const HttpProgress& progress) { received = progress.bytesReceived; };
  auto task = sendAuthorized(
      nullptr, request, {}, [&](const CloudReply&) { reported = true; }, options);
  ASSERT_TRUE(runUntil([&] { return received >= 100000; }));
  auto names = namesIn(folder);
  EXPECT_TRUE(std::find(names.begin(), names.end(), "copy.bin") == names.end());
  task->cancel();
  EXPECT_TRUE(namesIn(folder).empty());
  EXPECT_FALSE(reported);
}

// Onto a disk of 1 MiB: a body announced larger is refused before a byte of it is written (the
// server sends a little and then holds the rest: waiting for it would never end), and one of
// unknown length stops at the write that finds the disk full. Both say so and leave nothing.
TEST(CloudDownloadSpaceTest, ADownloadThatCannotFitStopsAndSaysNotEnoughFreeSpace) {
  testsupport::TempHome home;
  fs::path folder = home.path() / "Documents";
  testsupport::SmallDisk disk(folder, 1 << 20, 64);
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  const std::string large(4 << 20, 'l');
  struct Case {
    const char* what;
    TestHttpResponse answer;
  } cases[] = {
      {"announced", {.body = large, .cutAfterBodyBytes = 1000, .stallAtCut = true}},
      {"of unknown length", {.body = large, .chunked = true}},
  };
  for (const auto& c : cases) {
    testsupport::TestHttpServer server([&](const TestHttpRequest&) { return c.answer; });
    std::optional<CloudReply> reply;
    HttpRequest request;
    request.url = server.url("/content");
    AuthorizedRequestOptions options;
    options.downloadPath = folder / "copy.bin";
    sendAuthorized(
        nullptr, request, {}, [&](const CloudReply& r) { reply = r; }, options);
    ASSERT_TRUE(runUntil([&] { return reply.has_value(); })) << c.what;
    ASSERT_TRUE(reply->error) << c.what;
    EXPECT_EQ(reply->error->code, kFileDownloadErrorNoSpace) << c.what;
    EXPECT_EQ(reply->error->message, "There is not enough free space on the device to download this file.");
    EXPECT_TRUE(namesIn(folder).empty()) << c.what;
  }
}

}  // namespace
}  // namespace platform
