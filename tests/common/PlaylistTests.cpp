/*
 * Turns playlists served by a local HTTP server into flat lists of segment addresses and checks
 * the outcome. A test hands the fixture a map from path to playlist text, expands one address,
 * then compares the segments and, where the number of fetches matters, the requests the server
 * recorded. The map has to be filled before the expansion, since a path missing from it is
 * answered with 404. Results are optional: no value means the first playlist could not be had,
 * while an empty list means it was read but named nothing usable.
 */
#include <gtest/gtest.h>

#include <map>

#include "common/CommonUtils.h"
#include "common/PlaylistExpander.h"
#include "platform/foundation/WorkerThread.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace tandor;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
class PlaylistTest : public ::testing::Test {
 protected:
  // Serves `playlists` by path; everything else is a 404.
  void serve(std::map<std::string, std::string> playlists) { playlists_ = std::move(playlists); }
  // Keeps repeats and the server's own order, so one comparison shows both which playlists were
  // fetched and how many times.
  std::vector<std::string> requestedPaths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.target);
    return paths;
  }
  std::string url(const std::string& path) const { return server.url(path); }

  testsupport::TempHome home;
  std::map<std::string, std::string> playlists_;
  // The handler looks at playlists_ when a request comes in, so serve() may be called after the
  // server is up. The server is declared after the map and is therefore destroyed before it;
  // swapping the two would leave the handler with a dead map for a moment.
  TestHttpServer server{[this](const TestHttpRequest& request) {
    auto playlist = playlists_.find(request.target);
    if (playlist == playlists_.end()) return TestHttpResponse{404, {{"Content-Type", "text/plain"}}, "seg.ts\n"};
    return TestHttpResponse{200, {{"Content-Type", "application/vnd.apple.mpegurl"}}, playlist->second};
  }};
};

// A relative line is resolved against the playlist that holds it, not the one first asked for:
// low/index.m3u8 in /live/master.m3u8 becomes /live/low/index.m3u8, and seg1.ts in there becomes
// /live/low/seg1.ts. The second variant adds spaces around its line, CRLF endings, a ../ that must
// be folded away and a full address that must stay as it is.
TEST_F(PlaylistTest, MasterWithTwoRelativeVariantsGivesTheirSegmentsInOrder) {
  serve({
      {"/live/master.m3u8",
       "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow/index.m3u8\n\n"
       "#EXT-X-STREAM-INF:BANDWIDTH=1600000\n  high/index.m3u8  \n"},
      {"/live/low/index.m3u8", "#EXTM3U\n#EXTINF:10,\nseg1.ts\n#EXTINF:10,\nseg2.ts\n#EXT-X-ENDLIST\n"},
      {"/live/high/index.m3u8", "#EXTM3U\r\n#EXTINF:10,\r\n../high/a.ts\r\n#EXTINF:10,\r\nhttp://cdn.example/b.ts\r\n"},
  });
  auto segments = CommonUtils::m3u8FileParser(url("/live/master.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<std::string>{url("/live/low/seg1.ts"), url("/live/low/seg2.ts"),
                                                 url("/live/high/a.ts"), "http://cdn.example/b.ts"}));
}

// Splitting at line feeds alone would see one long line starting with # here, and so no segments.
TEST_F(PlaylistTest, LinesSplitAtCarriageReturnsWhenThereIsNoLineFeed) {
  serve({{"/a/list.m3u8", "#EXTM3U\r#EXTINF:5,\rone.ts\r#EXTINF:5,\rtwo.ts\r"}});
  auto segments = CommonUtils::m3u8FileParser(url("/a/list.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<std::string>{url("/a/one.ts"), url("/a/two.ts")}));
}

// A line starting with a slash replaces the whole path, so /deep is dropped, but the user,
// password and port in front of the path stay.
TEST_F(PlaylistTest, AbsolutePathLineKeepsThePlaylistsPortAndUserInfo) {
  serve({{"/deep/list.m3u8", "#EXTM3U\n/media/seg.ts\n"}});
  auto withUser = "http://viewer:pw@127.0.0.1:" + std::to_string(server.port()) + "/deep/list.m3u8";
  auto segments = CommonUtils::m3u8FileParser(withUser);
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<std::string>{"http://viewer:pw@127.0.0.1:" + std::to_string(server.port()) +
                                                 "/media/seg.ts"}));
}

// A nested playlist is expanded at the place where it is named. Playlist a skips itself, goes into
// b, which skips a and gives from-b.ts, and then adds from-a.ts, so b's segment comes first.
TEST_F(PlaylistTest, SelfReferenceAndCyclesEndAfterOneFetchEach) {
  serve({
      {"/loop/a.m3u8", "#EXTM3U\na.m3u8\nb.m3u8\nfrom-a.ts\n"},
      {"/loop/b.m3u8", "#EXTM3U\n/loop/a.m3u8\nfrom-b.ts\n"},
  });
  auto segments = CommonUtils::m3u8FileParser(url("/loop/a.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<std::string>{url("/loop/from-b.ts"), url("/loop/from-a.ts")}));
  EXPECT_EQ(requestedPaths(), (std::vector<std::string>{"/loop/a.m3u8", "/loop/b.m3u8"}));
}

TEST_F(PlaylistTest, NestingStopsAtTheDepthLimit) {
  // A chain of distinct playlists, each naming the next and one segment of its own.
  std::map<std::string, std::string> chain;
  // The chain is longer than the limit, so it is the limit and not the end of the chain that stops
  // the expansion.
  const int length = PlaylistExpander::kMaxDepth + 3;
  for (int level = 1; level <= length; ++level) {
    chain["/chain/" + std::to_string(level) + ".m3u8"] =
        std::to_string(level + 1) + ".m3u8\nseg" + std::to_string(level) + ".ts\n";
  }
  serve(chain);
  auto segments = CommonUtils::m3u8FileParser(url("/chain/1.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(segments->size(), static_cast<size_t>(PlaylistExpander::kMaxDepth));
  // The next playlist is named before the level's own segment, so the deepest level fetched
  // delivers first. With a limit of 3, levels 1 to 3 would be fetched and the list would be seg3,
  // seg2, seg1.
  EXPECT_EQ(segments->front(), url("/chain/seg" + std::to_string(PlaylistExpander::kMaxDepth) + ".ts"));
  EXPECT_EQ(server.requests().size(), static_cast<size_t>(PlaylistExpander::kMaxDepth));
}

TEST_F(PlaylistTest, APlaylistNamingEverMorePlaylistsStopsAtTheLimit) {
  std::map<std::string, std::string> wide;
  std::string master;
  for (std::size_t i = 0; i < PlaylistExpander::kMaxPlaylists + 10; ++i) {
    master += "v" + std::to_string(i) + ".m3u8\n";
    wide["/wide/v" + std::to_string(i) + ".m3u8"] = "s" + std::to_string(i) + ".ts\n";
  }
  wide["/wide/master.m3u8"] = master;
  serve(wide);
  auto segments = CommonUtils::m3u8FileParser(url("/wide/master.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(server.requests().size(), PlaylistExpander::kMaxPlaylists);
  // The master counts as one of the fetches, which leaves kMaxPlaylists - 1 variants with one
  // segment each. They are numbered from 0, so with a limit of 5 the last one would be s3.ts.
  ASSERT_EQ(segments->size(), PlaylistExpander::kMaxPlaylists - 1);
  EXPECT_EQ(segments->back(), url("/wide/s" + std::to_string(PlaylistExpander::kMaxPlaylists - 2) + ".ts"));
}

// The file manager expands playlists on a worker thread, which its closing cancels.
TEST_F(PlaylistTest, ACancelledWorkerFetchesNothingMore) {
  serve({{"/c/list.m3u8", "one.ts\n"}});
  // Starts out holding an empty list, so that finding no value at the end proves the worker ran
  // and expand() gave up.
  std::optional<std::vector<std::string>> segments{std::vector<std::string>{}};
  platform::WorkerThread worker;
  // Cancelled before the start, so there is no race with the first fetch. The join below must come
  // before segments is read, as the worker writes to it by reference.
  worker.cancel();
  worker.start([&] { segments = PlaylistExpander::expand(url("/c/list.m3u8")); });
  worker.join();
  EXPECT_FALSE(segments);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(PlaylistTest, ErrorAnswersGiveNothing) {
  serve({{"/mixed/master.m3u8", "missing.m3u8\nkept.ts\n"}});
  // The 404 page's body would read as a segment if it were parsed.
  EXPECT_EQ(CommonUtils::m3u8FileParser(url("/nothing.m3u8")), std::nullopt);
  // A nested playlist that fails contributes nothing and the expansion goes on.
  auto segments = CommonUtils::m3u8FileParser(url("/mixed/master.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_EQ(*segments, (std::vector<std::string>{url("/mixed/kept.ts")}));
}

TEST_F(PlaylistTest, UnreachableOrInvalidAddressGivesNothing) {
  std::string closed;
  {
    // The server ends with this block, so the address kept in closed names a port that was just in
    // use and no longer answers.
    TestHttpServer stopped([](const TestHttpRequest&) { return TestHttpResponse{}; });
    closed = stopped.url("/list.m3u8");
  }
  EXPECT_EQ(CommonUtils::m3u8FileParser(closed), std::nullopt);
  EXPECT_EQ(CommonUtils::m3u8FileParser("not a url"), std::nullopt);
}

TEST_F(PlaylistTest, EmptyPlaylistAndNonWebLinesGiveAnEmptyList) {
  // Comments, blank lines, lines of spaces and addresses that are not http or https are passed
  // over without failing the playlist.
  serve({{"/e/list.m3u8", "#EXTM3U\n\n   \nftp://files.example/seg.ts\nmailto:someone@example.com\n"}});
  auto segments = CommonUtils::m3u8FileParser(url("/e/list.m3u8"));
  ASSERT_TRUE(segments);
  EXPECT_TRUE(segments->empty());
}

}  // namespace
