// A page's download is the page's own request: the answer the engine holds is taken over by the
// download, so that the server is asked once, with the page's method and body.
#include <atomic>
#include <fstream>
#include <sstream>

#include "platform/net/FileDownload.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

// Bytes of every value, several of the engine's pieces long.
std::string fileBytes(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7919 + i / 251) & 0xff);
  return bytes;
}

TestHttpResponse attachment(const std::string& name, std::string bytes) {
  return {
      200,
      {{"Content-Type", "application/octet-stream"}, {"Content-Disposition", "attachment; filename=\"" + name + "\""}},
      std::move(bytes)};
}

class WebViewDownloadTest : public WebViewTest {
 protected:
  // Takes the download's held answer over into `file`; its bytes once finished, nullopt when it failed.
  std::optional<std::string> saveHeldAnswer(const platform::PageDownload& download, const std::string& file) {
    platform::FileDownloadRequest request;
    request.request.url = download.url;
    request.destination = programHome().path() / file;
    request.temporary = programHome().path() / (".download-" + file);
    request.heldAnswer = download.answer;
    bool finished = false;
    std::optional<platform::HttpError> failure;
    platform::FileDownloadCallbacks callbacks;
    callbacks.onFinished = [&] { finished = true; };
    callbacks.onFailed = [&](const platform::HttpError& error) { failure = error; };
    auto task = platform::startFileDownload(std::move(request), std::move(callbacks));
    EXPECT_TRUE(runUntil([&] { return finished || failure; }));
    if (!finished) {
      ADD_FAILURE() << (failure ? failure->message : "no end");
      return std::nullopt;
    }
    std::ifstream in(programHome().path() / file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
};

// A form that exports by POST and a link that answers once: each is handed over with the
// engine's answer, whose bytes become the file, and the server is asked once.
TEST_F(WebViewDownloadTest, EachDownloadIsThePagesOwnRequestAskedOnce) {
  const std::string exported = fileBytes(3 * 1024 * 1024 + 17);
  const std::string once = fileBytes(40 * 1024);
  std::atomic<int> onceAsked{0};
  TestHttpServer server([&](const TestHttpRequest& request) {
    if (request.target == "/form") {
      return html("<title>Form</title><form method=post action='/export'><input name=what value=all></form>");
    }
    if (request.target == "/export") {
      if (request.method != "POST" || request.body != "what=all") return TestHttpResponse{405, {}, "POST only"};
      return attachment("export.csv", exported);
    }
    if (request.target == "/once") {
      if (onceAsked++ > 0) return TestHttpResponse{410, {}, "gone"};
      return attachment("once.bin", once);
    }
    return TestHttpResponse{404, {}, ""};
  });
  struct Case {
    const char* name;
    std::function<void()> start;
    const char* target;
    const char* suggested;
    const std::string& bytes;
  };
  const Case cases[] = {
      {"a form's POST", [&] { eval("document.forms[0].submit(); ''"); }, "/export", "export.csv", exported},
      {"a one-time link", [&] { load(server.url("/once")); }, "/once", "once.bin", once},
  };
  ASSERT_TRUE(loadAndWait(server.url("/form")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    delegate.forget();
    c.start();
    ASSERT_TRUE(runUntil([&] { return !delegate.downloads.empty(); }));
    const platform::PageDownload& download = delegate.downloads.front();
    EXPECT_EQ(download.url, server.url(c.target));
    EXPECT_EQ(download.suggestedName, c.suggested);
    ASSERT_NE(download.answer, nullptr);
    std::optional<std::string> saved = saveHeldAnswer(download, c.suggested);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), c.bytes.size());
    EXPECT_TRUE(*saved == c.bytes) << "the file holds other bytes than the server's";
    std::size_t asked = 0;
    for (const auto& request : server.requests()) asked += request.target == c.target;
    EXPECT_EQ(asked, 1u);
  }
  // The page stays usable after its downloads.
  EXPECT_EQ(view->title(), "Form");
}

// A held answer that nobody takes over is given up: the engine goes on with the page's loads.
TEST_F(WebViewDownloadTest, AnAnswerNobodyTakesIsGivenUp) {
  TestHttpServer server(sitePaths({{"/", page("Staying")}, {"/f.bin", attachment("f.bin", fileBytes(2048))}}));
  ASSERT_TRUE(loadAndWait(server.url("/")));
  load(server.url("/f.bin"));
  ASSERT_TRUE(runUntil([&] { return !delegate.downloads.empty(); }));
  delegate.forget();
  ASSERT_TRUE(loadAndWait(server.url("/")));
  EXPECT_EQ(view->title(), "Staying");
}

}  // namespace
}  // namespace webtests
