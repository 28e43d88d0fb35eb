#include <gtest/gtest.h>

#include "platform/cloud/GoogleDocsClient.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace platform;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {

// A feed page with `entries` entries named after the page's address and, when given, a next link.
TestHttpResponse feedPage(const std::string& title, const std::string& next, int entries = 1) {
  std::string xml = "<feed xmlns=\"http://www.w3.org/2005/Atom\">";
  for (int i = 0; i < entries; ++i) xml += "<entry><title>" + title + "</title></entry>";
  if (!next.empty()) xml += "<link rel=\"next\" href=\"" + next + "\"/>";
  return {.headers = {{"Content-Type", "application/atom+xml"}}, .body = xml + "</feed>"};
}

class GoogleDocsClientTest : public ::testing::Test {
 protected:
  // The feed on `server`; its pages' next links come from `nextOf` (the page's number, from 0).
  void serveFeed(std::function<std::string(int)> nextOf) { nextOf_ = std::move(nextOf); }

  // Lists the root folder: the titles gathered, or nullopt when the listing failed.
  std::optional<std::vector<std::string>> list() {
    GoogleDocsClient::setHosts({server.url(""), server.url("")});
    auto session = GoogleDocsClient::makeSession("id", "secret");
    session->setAccessToken("the-token");
    auto client = std::make_shared<GoogleDocsClient>(session);
    bool done = false;
    std::optional<std::vector<std::string>> titles;
    client->fetchFolder("/", [&](const std::optional<GoogleDocsFeed>& feed, const CloudReply&) {
      if (feed) {
        titles.emplace();
        for (const auto& entry : feed->entries) titles->push_back(entry.title);
      }
      done = true;
    });
    EXPECT_TRUE(RunLoop::main().runUntil([&] { return done; }, testsupport::kPatience));
    return titles;
  }

  testsupport::TempHome home;
  std::function<std::string(int)> nextOf_;
  int entriesPerPage_ = 1;
  TestHttpServer elsewhere{[](const TestHttpRequest&) { return feedPage("elsewhere", ""); }};
  TestHttpServer server{[this](const TestHttpRequest& r) {
    auto at = r.target.find("page=");
    int page = at == std::string::npos ? 0 : std::stoi(r.target.substr(at + 5));
    return feedPage("p" + std::to_string(page), nextOf_(page), entriesPerPage_);
  }};
};

TEST_F(GoogleDocsClientTest, NextLinksAreFollowedToTheLastPage) {
  serveFeed([this](int page) { return page < 2 ? server.url("/feed?page=" + std::to_string(page + 1)) : ""; });
  EXPECT_EQ(list(), (std::vector<std::string>{"p0", "p1", "p2"}));
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  for (const auto& request : requests) EXPECT_EQ(request.header("Authorization"), "Bearer the-token");
}

// A feed page of more entries than the listing asks for keeps as many as it asked for.
TEST_F(GoogleDocsClientTest, APageOfMoreEntriesThanAskedForKeepsAsManyAsAsked) {
  entriesPerPage_ = 1500;
  serveFeed([this](int page) { return page < 1 ? server.url("/feed?page=1") : ""; });
  auto titles = list();
  ASSERT_TRUE(titles);
  EXPECT_EQ(titles->size(), 2000u);
  EXPECT_NE(server.requests().front().target.find("max-results=1000&"), std::string::npos);
}

// A feed that loops, never ends or sends its next page elsewhere ends the listing with what it
// gathered; the token never leaves the feed's origin.
TEST_F(GoogleDocsClientTest, ListingsStopAtALoopAPageLimitOrAnotherOrigin) {
  struct Case {
    const char* what;
    std::function<std::string(int)> nextOf;
    std::size_t requests;
  };
  const Case cases[] = {
      {"itself", [this](int) { return server.url("/feed?page=0"); }, 2},  // the first address differs
      {"back", [this](int page) { return server.url("/feed?page=" + std::to_string(page == 2 ? 1 : page + 1)); }, 3},
      {"endless", [this](int page) { return server.url("/feed?page=" + std::to_string(page + 1)); }, 200},
      {"elsewhere", [this](int) { return elsewhere.url("/feed?page=1"); }, 1},
  };
  std::size_t before = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serveFeed(c.nextOf);
    auto titles = list();
    ASSERT_TRUE(titles);
    EXPECT_EQ(titles->size(), c.requests);
    EXPECT_EQ(server.requests().size() - before, c.requests);
    before = server.requests().size();
  }
  EXPECT_TRUE(elsewhere.requests().empty());
}

// A download address from a feed may name any host: the token goes only to the service's own.
TEST_F(GoogleDocsClientTest, DownloadsElsewhereGoWithoutTheToken) {
  GoogleDocsClient::setHosts({server.url(""), server.url("")});
  auto session = GoogleDocsClient::makeSession("id", "secret");
  session->setAccessToken("the-token");
  auto client = std::make_shared<GoogleDocsClient>(session);
  bool done = false;
  client->download(elsewhere.url("/content"), (home.path() / "copy").string(), [&](const CloudReply&) { done = true; });
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return done; }, testsupport::kPatience));
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests().front().header("Authorization"), std::nullopt);
}

}  // namespace
