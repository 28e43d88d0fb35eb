/*
 * Checks how a file name is derived from a download address, and how a name already in use is
 * varied. The addresses point at a local test server whose Content-Type answers come from a table,
 * so a name without a dot can be completed from a HEAD request. Further tests look at which
 * requests reach the server and at how path separators, dots and NUL bytes are kept out of the
 * result. The last test calls the downloads helper alone, with its own set of taken names.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "common/CommonUtils.h"
#include "common/DownloadFilename.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

using namespace tandor;
using testsupport::TestHttpRequest;
using testsupport::TestHttpResponse;
using testsupport::TestHttpServer;

namespace {
// Content-Type answers by path; a path missing here answers 200 without a Content-Type.
const std::map<std::string, TestHttpResponse> kAnswers{
    {"/files/video", {200, {{"Content-Type", "video/mp4"}}, ""}},
    {"/files/page", {200, {{"Content-Type", "text/html; charset=UTF-8"}}, ""}},
    {"/files/letter", {200, {{"Content-Type", "application/msword"}}, ""}},
    {"/files/archive", {200, {{"Content-Type", "application/x-gzip"}}, ""}},
    {"/files/custom", {200, {{"Content-Type", "video/x-custom"}}, ""}},
    {"/files/custom-params", {200, {{"Content-Type", "audio/x-raw%20pcm;rate=8000"}}, ""}},
    {"/files/bad-escape", {200, {{"Content-Type", "audio/x%zz;rate=8000"}}, ""}},
    {"/files/hostile", {200, {{"Content-Type", "text/..%2F..%2Fetc;x"}}, ""}},
    {"/files/gone", {404, {{"Content-Type", "text/html"}}, "not here"}},
};

class DownloadFilenameTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  TestHttpServer server{[](const TestHttpRequest& request) {
    // The table is keyed by path alone, so the query is cut off: "/files/video?id=7" is looked up
    // as "/files/video". Without a "?" find gives npos and substr keeps the whole target.
    auto path = request.target.substr(0, request.target.find('?'));
    auto answer = kAnswers.find(path);
    return answer == kAnswers.end() ? TestHttpResponse{} : answer->second;
  }};
};

TEST_F(DownloadFilenameTest, NamesFromTheAddressAndTheContentType) {
  // A data address takes its extension from between "image/" and ";", and without a ";" becomes
  // plain "download". For a server answer, parameters after ";" are ignored and known types map to
  // an extension, as msword to doc. An unknown type lends its unescaped subtype, so
  // "audio/x-raw%20pcm;rate=8000" gives "x-raw pcm", and a subtype that cannot be unescaped leaves
  // no name.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      // Data-image addresses.
      {"data:image/png;base64,iVBORw0KGgo=", "image.png"},
      {"data:image/png", "download"},
      // Escapes in the path and the query.
      {server.url("/music/My%20Song.mp3?x=1"), "My Song.mp3"},
      {server.url("/music/caf%C3%A9.mp3"), "caf\xC3\xA9.mp3"},
      {server.url("/music/song.mp3?name=My%2520Song"), "song.mp3"},
      // An escaped slash inside a name separates like "/".
      {server.url("/share/folder%2Fvideo.mp4"), "video.mp4"},
      // No dot: completed from the HEAD answer.
      {server.url("/files/video"), "video.mp4"},
      {server.url("/files/page?session=1"), "page.html"},
      {server.url("/files/letter"), "letter.doc"},
      {server.url("/files/archive"), "archive.gz"},
      {server.url("/files/custom"), "custom.x-custom"},
      {server.url("/files/custom-params"), "custom-params.x-raw pcm"},
      // No Content-Type, or an error answer: the name stays as it is.
      {server.url("/files/plain"), "plain"},
      {server.url("/files/gone"), "gone"},
      // No name, or one that cannot be unescaped.
      {server.url("/files/"), std::nullopt},
      {"no-separator-at-all", std::nullopt},
      {server.url("/files/100%.mp3"), std::nullopt},
      {server.url("/files/bad-escape"), std::nullopt},
  };
  for (const auto& [address, expected] : cases) {
    EXPECT_EQ(CommonUtils::downloadFilename(address), expected) << address;
  }
}

TEST_F(DownloadFilenameTest, AsksTheServerOnlyWhenTheNameHasNoDot) {
  EXPECT_EQ(CommonUtils::downloadFilename(server.url("/music/song.mp3")), "song.mp3");
  // This name has no dot either, but the data-image rule answers first, so no request is made.
  EXPECT_EQ(CommonUtils::downloadFilename(server.url("/music/data:image/png")), "download");
  EXPECT_TRUE(server.requests().empty());
  // The query is left out of the name, yet the request must carry it, as the target check below
  // shows.
  EXPECT_EQ(CommonUtils::downloadFilename(server.url("/files/video?id=7")), "video.mp4");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "HEAD");
  EXPECT_EQ(requests[0].target, "/files/video?id=7");
}

TEST_F(DownloadFilenameTest, NeverAnswersAnUnsafeName) {
  // In the results slashes and NUL bytes become "_", a run of dots shrinks to one, and leading
  // dots are dropped. "..%2f..%2fetc%2fpasswd" unescapes to "../../etc/passwd", becomes
  // "._._etc_passwd" and ends as "_._etc_passwd". If nothing is left, as with "..", there is no
  // name.
  const std::pair<std::string, std::optional<std::string>> cases[] = {
      {server.url("/d/..%2f..%2fetc%2fpasswd"), "_._etc_passwd"},
      {server.url("/d/..%252f..%252fsecret?x=1"), "_._secret"},  // escaped twice
      {server.url("/d/..%252f..%252fsecret"), "%2f.%2fsecret"},
      {server.url("/d/%2e%2e"), std::nullopt},
      {server.url("/d/.."), std::nullopt},
      {server.url("/d/%2E"), std::nullopt},
      {server.url("/d/.hidden.mp3"), "hidden.mp3"},
      {server.url("/d/a%00b.mp3"), "a_b.mp3"},
      {server.url("/files/hostile"), "hostile._._etc"},
      {"data:image/../../x;base64,AA==", "image._._x"},
  };
  for (const auto& [address, expected] : cases) {
    auto name = CommonUtils::downloadFilename(address);
    EXPECT_EQ(name, expected) << address;
    // These checks state the rule itself, so they still hold a new case to it when its expected
    // text is mistaken.
    if (name) {
      EXPECT_EQ(name->find('/'), std::string::npos);
      EXPECT_EQ(name->find(".."), std::string::npos);
      EXPECT_EQ(name->find('\0'), std::string::npos);
    }
  }
}

TEST_F(DownloadFilenameTest, AFreeVariantKeepsTheExtension) {
  const std::set<std::string> inUse = {"same.bin", "same-2.bin", "notes", "my.report.pdf", ".profile"};
  auto taken = [&](const std::string& name) { return inUse.count(name) > 0; };
  // Numbers start at 2 and go before the last dot: "same-2.bin" is taken too, so "same.bin"
  // becomes "same-3.bin". The dot that opens ".profile" does not start an extension, so the number
  // goes to the end.
  const std::pair<const char*, const char*> cases[] = {
      {"free.bin", "free.bin"},   {"same.bin", "same-3.bin"},
      {"notes", "notes-2"},       {"my.report.pdf", "my.report-2.pdf"},
      {".profile", ".profile-2"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(downloads::freeVariant(name, taken), expected) << name;
}

}  // namespace
