/*
 * Drives file downloads end to end against servers run by the tests themselves. Each test builds a
 * request naming a destination and a temporary file, starts the download with callbacks that write
 * into a `Reports`, and runs the main run loop until `done` is set. It then compares the reports,
 * the files on disk and, where resuming matters, the request headers the server saw. Loops over
 * cases reuse the same two paths, so what one pass leaves behind has to be cleared or overwritten
 * before the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "platform/foundation/Files.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/FileDownload.h"
#include "tests/support/OneConnectionPeer.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace platform;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {

// The `i / 7` term keeps the bytes from repeating every 256: byte 0 is 0, but byte 256 is 33536 +
// 36, masked to 36. A block written 256 bytes off therefore shows up in a comparison. The same
// formula at any size makes a shorter content a prefix of a longer one.
std::string content(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
  return bytes;
}

// An unreadable file gives "<missing>" and not an empty string, so a check against "" also proves
// that the file is there.
std::string readAll(const std::filesystem::path& path) {
  auto data = readFile(path);
  return data ? std::string(data->begin(), data->end()) : std::string("<missing>");
}

// What a download reported, in order.
struct Reports {
  std::vector<std::string> events;
  // Summed and not overwritten, so a size announced twice fails the comparison with the file's
  // size.
  std::uint64_t announced = 0;
  std::vector<std::uint64_t> received;
  std::vector<std::string> validators;
  std::optional<HttpError> error;
  bool done = false;
  // Latches: one callback off the main thread leaves it false for good.
  bool mainThreadOnly = true;

  // The callbacks hold `this`, so the `Reports` must stay in place until the last of them has run.
  // The lambdas are matched to the struct's members by position, so their order matters.
  // `onDestinationTaken` is not set here; a test that wants it adds it to the returned copy.
  FileDownloadCallbacks callbacks() {
    auto check = [this] { mainThreadOnly = mainThreadOnly && RunLoop::isMainThread(); };
    return {[this, check](std::uint64_t n) { check(), events.push_back("size"), announced += n; },
            [this, check](std::uint64_t n) { check(), received.push_back(n); },
            [this, check] { check(), events.push_back("finished"), done = true; },
            [this, check](const HttpError& e) { check(), events.push_back("failed"), error = e, done = true; },
            [this, check](const std::string& v) { check(), validators.push_back(v); }};
  }
  std::uint64_t receivedTotal() const {
    std::uint64_t total = 0;
    for (auto n : received) total += n;
    return total;
  }
};

class FileDownloadTest : public ::testing::Test {
 protected:
  FileDownloadRequest request(const std::string& url) {
    return {.request = {.url = url},
            .destination = home.path() / "file.bin",
            .temporary = home.path() / ".download-file.bin"};
  }
  // Runs the main loop instead of sleeping, because the callbacks are delivered there and a
  // blocked main thread would keep `done` from ever being set.
  bool wait(Reports& reports) {
    return RunLoop::main().runUntil([&] { return reports.done; }, testsupport::kPatience);
  }

  testsupport::TempHome home;
  const std::string body = content(300000);
};

TEST_F(FileDownloadTest, WholeOrResumedDownloadsEndByteIdenticalWithWholeSizesAnnounced) {
  // One byte longer than `body` and otherwise equal to it. Old bytes joined to new ones would look
  // right on disk, so the reported validator is what shows that the whole file was fetched again.
  const std::string changed = content(300001);
  struct Case {
    const char* name;
    std::size_t onDisk;     // bytes of the temporary file (of `body`) before the start
    std::string validator;  // what the caller knows of them
    const std::string& served;
    bool serverHonoursRange;
    std::optional<std::string> expectedRange;
    std::uint64_t firstReport;  // the bytes already on disk, reported once, or the first new bytes
  };
  const Case cases[] = {
      {"fresh", 0, "", body, true, std::nullopt, 0},
      {"resumed", 120000, testsupport::contentTag(body), body, true, "bytes=120000-", 120000},
      {"server ignores the range", 120000, testsupport::contentTag(body), body, false, "bytes=120000-", 0},
      {"changed on the server: the whole new file", 120000, testsupport::contentTag(body), changed, true,
       "bytes=120000-", 0},
      {"no validator: started over", 120000, "", body, true, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each case, so `requests().at(0)` below is this case's own request.
    TestHttpServer server(
        [&](const TestHttpRequest& r) { return testsupport::contentAnswer(r, c.served, c.serverHonoursRange); });
    auto req = request(server.url("/file.bin"));
    req.resumeValidator = c.validator;
    // The previous case left its finished file here, and a download does not replace a file at its
    // destination.
    std::filesystem::remove(req.destination);
    if (c.onDisk) {
      ASSERT_TRUE(writeFileAtomically(req.temporary, std::string_view(body).substr(0, c.onDisk)));
    }
    Reports reports;
    startFileDownload(req, reports.callbacks());
    ASSERT_TRUE(wait(reports));
    ASSERT_EQ(reports.events.back(), "finished") << (reports.error ? reports.error->message : "");
    EXPECT_TRUE(reports.mainThreadOnly);
    EXPECT_EQ(reports.events.front(), "size");
    // The whole size is expected even when resuming: 300000 for the case that starts at 120000,
    // not the 180000 still to come.
    EXPECT_EQ(reports.announced, c.served.size());
    EXPECT_EQ(reports.receivedTotal(), c.served.size());
    // A resumed download reports the 120000 bytes on disk first, then new ones up to 300000. It
    // reports no validator, since the caller supplied the one that still holds.
    if (c.firstReport) {
      EXPECT_EQ(reports.received.front(), c.firstReport);
      EXPECT_TRUE(reports.validators.empty());
    } else {
      EXPECT_EQ(reports.validators, std::vector<std::string>{testsupport::contentTag(c.served)});
    }
    // Compared inside EXPECT_TRUE so that a failure does not print both 300000-byte strings.
    EXPECT_TRUE(readAll(req.destination) == c.served);
    EXPECT_FALSE(std::filesystem::exists(req.temporary));
    EXPECT_EQ(server.requests().at(0).header("Range"), c.expectedRange);
    // If-Range goes out only together with Range, and carries the caller's validator unchanged.
    EXPECT_EQ(server.requests().at(0).header("If-Range"),
              c.expectedRange ? std::optional<std::string>(c.validator) : std::nullopt);
  }
}

TEST_F(FileDownloadTest, ADownloadCutOffContinuesFromItsTemporaryFile) {
  int calls = 0;
  TestHttpServer server([&](const TestHttpRequest& r) {
    auto answer = testsupport::contentAnswer(r, body);
    if (++calls == 1) answer.cutAfterBodyBytes = 100000;
    return answer;
  });
  auto req = request(server.url("/file.bin"));
  Reports first;
  startFileDownload(req, first.callbacks());
  ASSERT_TRUE(wait(first));
  ASSERT_TRUE(first.error);
  EXPECT_FALSE(std::filesystem::exists(req.destination));
  auto kept = std::filesystem::file_size(req.temporary);
  // How much reached the disk before the cut is not fixed, so only bounds are checked here, and
  // the second request is compared with the measured size.
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 100000u);

  Reports second;
  ASSERT_EQ(first.validators.size(), 1u);
  // Without the validator the second download would start over from byte 0 and send no Range.
  req.resumeValidator = first.validators[0];
  startFileDownload(req, second.callbacks());
  ASSERT_TRUE(wait(second));
  ASSERT_FALSE(second.error) << second.error->message;
  EXPECT_EQ(server.requests().at(1).header("Range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_TRUE(readAll(req.destination) == body);
}

TEST_F(FileDownloadTest, FailuresLeaveNoFileAsIfComplete) {
  struct Case {
    const char* name;
    std::function<TestHttpResponse(const TestHttpRequest&)> answer;
    bool destinationFolderMissing;
    int code;
    // A temporary file that is not kept is expected to be empty, not removed.
    bool keepsTemporary;  // else the next start begins from byte 0
  };
  const std::string onDisk = body.substr(0, 5000);
  const std::string validator = testsupport::contentTag(body);
  const Case cases[] = {
      {"not found",
       [](const TestHttpRequest&) {
         return TestHttpResponse{404, {}, "<html>no such file</html>"};
       },
       false, kHttpErrorBadServerResponse, true},
      {"another range",
       [&](const TestHttpRequest&) {
         // The 5000 bytes on disk call for a range starting at 5000. This one starts at 0, so
         // appending it would put the wrong bytes at that offset.
         return TestHttpResponse{206, {{"Content-Range", "bytes 0-99/300000"}}, body.substr(0, 100)};
       },
       false, kHttpErrorBadServerResponse, true},
      {"the range of a changed file (If-Range ignored)",
       [&](const TestHttpRequest&) {
         // Range and bytes both fit what is on disk; only the ETag tells that they belong to
         // another file.
         return TestHttpResponse{
             206, {{"Content-Range", "bytes 5000-5099/300000"}, {"ETag", "\"other\""}}, body.substr(5000, 100)};
       },
       false, kHttpErrorBadServerResponse, false},
      {"destination cannot be written", [&](const TestHttpRequest& r) { return testsupport::contentAnswer(r, body); },
       true, kHttpErrorFileManagement, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpServer server(c.answer);
    auto req = request(server.url("/file.bin"));
    if (c.destinationFolderMissing) req.destination = home.path() / "missing" / "file.bin";
    req.resumeValidator = validator;
    ASSERT_TRUE(writeFileAtomically(req.temporary, onDisk));
    Reports reports;
    startFileDownload(req, reports.callbacks());
    ASSERT_TRUE(wait(reports));
    ASSERT_TRUE(reports.error);
    EXPECT_EQ(reports.error->code, c.code) << reports.error->message;
    EXPECT_FALSE(std::filesystem::exists(req.destination));
    if (c.keepsTemporary) {
      EXPECT_EQ(readAll(req.temporary), onDisk);  // the error page went nowhere
    } else if (!c.destinationFolderMissing) {
      EXPECT_EQ(readAll(req.temporary), "");
    }
    std::filesystem::remove(req.temporary);
  }
}

// A file made at the destination while the body arrives stays as it is; the body is kept whole in
// the temporary file for the caller, or the download fails when the caller does not place it.
TEST_F(FileDownloadTest, AFileMadeAtTheDestinationMeanwhileIsNeverReplaced) {
  for (bool callerPlacesIt : {true, false}) {
    SCOPED_TRACE(callerPlacesIt ? "the caller places it" : "no one places it");
    // Declared before the server because the handler reads `req.destination` by reference. It is
    // filled in afterwards, since the URL comes from the server, and the handler first runs once
    // the download has started.
    FileDownloadRequest req;
    TestHttpServer server([&](const TestHttpRequest& r) {
      writeFileAtomically(req.destination, std::string_view("made meanwhile"));
      return testsupport::contentAnswer(r, body);
    });
    req = request(server.url("/file.bin"));
    Reports reports;
    auto callbacks = reports.callbacks();
    bool taken = false;
    if (callerPlacesIt) {
      // Ends the wait itself, as neither "finished" nor "failed" sets `done` when the caller takes
      // over.
      callbacks.onDestinationTaken = [&] { taken = reports.done = true; };
    }
    startFileDownload(req, callbacks);
    ASSERT_TRUE(wait(reports));
    EXPECT_EQ(readAll(req.destination), "made meanwhile");
    EXPECT_TRUE(readAll(req.temporary) == body);
    EXPECT_EQ(taken, callerPlacesIt);
    if (!callerPlacesIt) {
      ASSERT_TRUE(reports.error);
      EXPECT_EQ(reports.error->code, kHttpErrorFileManagement);
    }
    EXPECT_EQ(std::count(reports.events.begin(), reports.events.end(), "finished"), 0);
    std::filesystem::remove(req.destination);
    std::filesystem::remove(req.temporary);
  }
}

// Bytes are written and reported in large blocks, but a body that trickles still shows its
// progress: the server sends the rest only once the first piece has been reported.
TEST_F(FileDownloadTest, ASlowBodyReportsItsProgressBeforeItEnds) {
  const std::string first = body.substr(0, 1000), rest = body.substr(1000);
  // Atomic because the main thread sets it while the server's handler waits on it in another
  // thread.
  std::atomic<bool> firstReported{false};
  testsupport::OneConnectionPeer server([&](boost::asio::ip::tcp::socket& s) {
    boost::asio::streambuf request;
    boost::system::error_code ec;
    boost::asio::read_until(s, request, "\r\n\r\n", ec);
    // Announces all 300000 bytes although only 1000 follow at first, so the client knows the body
    // is not over.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    boost::asio::write(s, boost::asio::buffer(head + first), ec);
    testsupport::waitUntil([&] { return firstReported.load(); });
    boost::asio::write(s, boost::asio::buffer(rest), ec);
  });
  auto req = request("http://127.0.0.1:" + std::to_string(server.port()) + "/file.bin");
  Reports reports;
  auto callbacks = reports.callbacks();
  auto onBytes = callbacks.onBytesReceived;
  callbacks.onBytesReceived = [&](std::uint64_t n) {
    onBytes(n);
    // Compares the running total, so the first 1000 bytes may arrive in several reports. Reaching
    // exactly 1000 releases the other 299000.
    if (reports.receivedTotal() == first.size()) firstReported = true;
  };
  startFileDownload(req, callbacks);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return reports.done; }, std::chrono::seconds(30)));
  EXPECT_TRUE(firstReported) << "the first piece was not reported on its own while the body waited";
  EXPECT_FALSE(reports.error);
  EXPECT_TRUE(readAll(req.destination) == body);
  EXPECT_EQ(reports.receivedTotal(), body.size());
}

TEST_F(FileDownloadTest, ACancelledDownloadReportsNothingMoreAndKeepsItsTemporaryFile) {
  // 8388608 bytes, so that plenty is still to come when the first report triggers the cancel.
  const std::string large = content(8 << 20);
  TestHttpServer server([&](const TestHttpRequest& r) { return testsupport::contentAnswer(r, large); });
  auto req = request(server.url("/file.bin"));
  Reports reports;
  // The callback below dereferences this, so no bytes may be reported before `startFileDownload`
  // has returned and the task is assigned.
  std::shared_ptr<HttpTask> task;
  std::size_t eventsAtCancel = 0;
  auto callbacks = reports.callbacks();
  auto onBytes = callbacks.onBytesReceived;
  callbacks.onBytesReceived = [&](std::uint64_t n) {
    onBytes(n);
    // Takes the count once, right after the cancel. Counting again on a later report would hide
    // the very report this test looks for.
    if (!task->isCancelled()) {
      task->cancel();
      eventsAtCancel = reports.events.size() + reports.received.size();
    }
  };
  task = startFileDownload(req, callbacks);
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return task->isCancelled(); }, testsupport::kPatience));

  // A later download through the same client ends after everything the first one had sent.
  Reports later;
  auto laterRequest = request(server.url("/file.bin"));
  // Paths of its own, so the later download cannot touch the cancelled one's temporary file, which
  // is checked at the end.
  laterRequest.destination = home.path() / "later.bin";
  laterRequest.temporary = home.path() / ".download-later.bin";
  startFileDownload(laterRequest, later.callbacks());
  ASSERT_TRUE(wait(later));
  EXPECT_EQ(reports.events.size() + reports.received.size(), eventsAtCancel);
  EXPECT_TRUE(std::filesystem::exists(req.temporary));
  EXPECT_FALSE(std::filesystem::exists(req.destination));
}

}  // namespace
