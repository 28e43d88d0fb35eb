// What the Wi-Fi transfer server refuses and how it says so: uploads it cannot store, links out
// of the documents folder, the browser's own files; and what it must still reach: names that are
// not UTF-8, a folder's address without its final "/".
#include <sys/resource.h>

#include <csignal>
#include <utility>

#include <boost/asio.hpp>

#include "platform/net/HttpServer.h"
#include "platform/net/PercentEncoding.h"
#include "tests/cloud/wifi/WifiTransferFixture.h"
#include "tests/support/Patience.h"

namespace tandor::testing {

namespace fs = std::filesystem;

namespace {

// Sends `request` on a connection of its own and answers everything the server sent back
// before closing it.
std::string exchange(unsigned short port, const std::string& request) {
  boost::asio::io_context io;
  boost::asio::ip::tcp::socket socket(io);
  socket.connect({boost::asio::ip::make_address("127.0.0.1"), port});
  boost::asio::write(socket, boost::asio::buffer(request));
  std::string response;
  boost::system::error_code ec;
  // The read ends only when the server closes, so each request passed in has to carry "Connection:
  // close". Passing `ec` keeps the end of the stream from being thrown as an exception, and
  // whatever arrived before it stays in `response`.
  boost::asio::read(socket, boost::asio::dynamic_buffer(response), ec);
  return response;
}

// `name` goes into the X_filename header just as given, so a test can send "..", an empty name or
// a path with "/" that a browser's file picker would not produce.
std::string rawUpload(const std::string& name, const std::string& body) {
  return "POST /Downloads/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nX_filename: " + name +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Kept apart from filePart() so that a case can leave it out and send a form that is cut short.
// Its leading line break ends the part's content and does not belong to the stored file.
constexpr const char* kClosingDelimiter = "\r\n--XyZ--\r\n";

std::string filePart(const std::string& fileName, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName +
         "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content;
}

// Content-Length counts `body` as it stands, cut short or not. The HTTP request is therefore
// complete even without the closing delimiter, and only the reading of the form can notice that
// the end is missing.
std::string multipartUpload(const std::string& body) {
  return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\nContent-Type: multipart/form-data; "
         "boundary=XyZ\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST_F(WifiTransferTest, UploadsThatStoreNothingAreAnsweredAsErrorsAndReportedAsFailed) {
  fs::create_directories(documents / "Downloads" / "Folder");
  // Written beforehand so that the check after the loop can tell a refusal from an overwrite: the
  // content must still be this text and not "data".
  write(documents / "Downloads" / "bookmarkv1", "the browser's");
  start();
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  };
  // Names that can never be stored expect 400, the browser's own file 403, and a name already
  // taken by a folder 409. The form cases send the same kinds of trouble by the multipart route:
  // "cut.bin" has a good name and content, and is refused only because the form never ends.
  const Case cases[] = {
      {"dot dot", rawUpload("..", "data"), "400"},
      {"dot", rawUpload(".", "data"), "400"},
      {"empty", rawUpload("", "data"), "400"},
      {"a folder path", rawUpload("a/", "data"), "400"},
      {"hidden", rawUpload(".remotesources", "data"), "400"},
      {"the browser's own file", rawUpload("bookmarkv1", "data"), "403"},
      {"an existing folder", rawUpload("Folder", "data"), "409"},
      {"multipart without a file", multipartUpload(filePart("", "") + kClosingDelimiter), "400"},
      {"multipart with a refused name", multipartUpload(filePart("..", "data") + kClosingDelimiter), "400"},
      {"multipart without its closing delimiter", multipartUpload(filePart("cut.bin", "ab")), "400"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the wait below would be satisfied at once by the list update that the case
    // before left as the last post.
    posted.clear();
    auto response = exchange(WifiTransferProvider::listeningPort(), c.request);
    // "HTTP/1.1 " fills positions 0 to 8, so the three digits of the status start at 9.
    EXPECT_EQ(response.substr(9, 3), c.status) << response;
    EXPECT_NE(response.find("The upload failed."), std::string::npos);
    // The list update is the last post of an upload, so once it is there the failure message has
    // arrived too. The wait is an ASSERT because a late post would otherwise be counted for the
    // next case.
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !posted.empty() && posted.back() == ListProviderUpdateNotification; }, testsupport::kPatience));
    bool toldFailed = false;
    for (const auto& post : posted) {
      EXPECT_EQ(post.find("was uploaded"), std::string::npos) << post;
      toldFailed = toldFailed || post.find("could not be uploaded via WiFi Transfer.") != std::string::npos;
    }
    EXPECT_TRUE(toldFailed);
  }
  EXPECT_EQ(read(documents / "Downloads" / "bookmarkv1"), "the browser's");
  EXPECT_TRUE(fs::is_directory(documents / "Downloads" / "Folder"));
  EXPECT_FALSE(fs::exists(documents / "Downloads" / "cut.bin"));
  // ".upload-" begins the names of unfinished uploads; a refused one must not leave such a file
  // behind.
  for (const auto& entry : fs::directory_iterator(documents / "Downloads")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".upload-")) << entry.path();
  }

  // A stored upload still gets its success.
  posted.clear();
  auto stored = exchange(WifiTransferProvider::listeningPort(), rawUpload("fine.txt", "fine"));
  EXPECT_EQ(stored.substr(9, 3), "200");
  EXPECT_EQ(read(documents / "Downloads" / "fine.txt"), "fine");
}

TEST_F(WifiTransferTest, LinksOutOfDocumentsAndTheBrowsersOwnFilesAreNeitherListedNorServed) {
  // Files that must stay private contain "secret", so the search in each answer's body finds a
  // leak even where the status is the expected one.
  write(home.path() / "outside" / "passwd", "secret");
  write(documents / "inside.txt", "inside");
  write(documents / "bookmarkv1", "bookmarks");
  write(documents / "mraid.js", "own script");
  // The program's saved files set aside or on their way hold the person's browsing too.
  write(documents / "history.plist.corrupt-20261213-025650", "secret history");
  write(documents / "history.plist.tmp-4321-7", "secret history");
  // The same forms of name on a person's own files are theirs: listed and served.
  write(documents / "backup.tmp-2024-05", "mine");
  write(documents / "sub" / "Invoice.corrupt-20240101-120000", "mine");
  // This link and passwd.txt lie inside the documents folder and only their targets are outside,
  // so the path as text looks harmless. alias.txt and sublink are links as well, but resolve to
  // places inside and must keep working.
  fs::create_directory_symlink(home.path() / "outside", documents / "linkout");
  fs::create_symlink(home.path() / "outside" / "passwd", documents / "passwd.txt");
  fs::create_symlink(documents / "inside.txt", documents / "alias.txt");
  write(documents / "sub" / "deep.txt", "deep");
  fs::create_directory_symlink(documents / "sub", documents / "sublink");
  start();
  const std::pair<const char*, long> cases[] = {
      {"/linkout/passwd", 404},
      {"/linkout/", 404},
      {"/passwd.txt", 404},
      {"/bookmarkv1", 404},
      {"/mraid.js", 404},
      {"/alias.txt", 200},
      {"/sub/deep.txt", 200},
      {"/sublink/deep.txt", 200},
      {"/sub/../linkout/passwd", 404},
      {"/history.plist.corrupt-20261213-025650", 404},
      {"/history.plist.tmp-4321-7", 404},
      {"/backup.tmp-2024-05", 200},
      {"/sub/Invoice.corrupt-20240101-120000", 200},
  };
  for (const auto& [path, status] : cases) {
    auto result = get(path);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.response.statusCode, status) << path;
    EXPECT_EQ(result.body.find("secret"), std::string::npos) << path;
  }
  auto page = get("/").body;
  // An entry's visible name follows directly on the ">" of its link. "history.plist." is only a
  // beginning, so that it matches both the ".corrupt-" and the ".tmp-" file.
  for (const char* name : {"linkout", "passwd.txt", "bookmarkv1", "mraid.js", "history.plist."}) {
    EXPECT_EQ(page.find(std::string(">") + name), std::string::npos) << name;
  }
  EXPECT_NE(page.find(">alias.txt<"), std::string::npos);
  EXPECT_NE(page.find(">backup.tmp-2024-05<"), std::string::npos);
  EXPECT_NE(get("/sub/").body.find(">Invoice.corrupt-20240101-120000<"), std::string::npos);
}

TEST_F(WifiTransferTest, ANameThatIsNotUtf8IsFetchedThroughItsLink) {
  // The byte E9 followed by "." is not valid UTF-8. It has to pass unchanged from the directory
  // entry into the link and back from the request to the file name.
  const std::string name = "caf\xe9.txt";
  write(documents / "Downloads" / name, "latin-1 name");
  start();
  auto page = get("/Downloads/").body;
  std::string link = platform::percentEncodeQueryComponent(name);
  ASSERT_NE(page.find("href=\"" + link + "\""), std::string::npos);
  auto result = get("/Downloads/" + link);
  EXPECT_EQ(result.response.statusCode, 200);
  EXPECT_EQ(result.body, "latin-1 name");
}

TEST_F(WifiTransferTest, AFolderWithoutItsFinalSlashIsRedirectedToIt) {
  fs::create_directories(documents / "Downloads");
  start();
  // Sent over a plain socket because get() follows the redirect, as the last lines show, and would
  // hide the 301.
  auto response = exchange(WifiTransferProvider::listeningPort(),
                           "GET /Downloads?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  EXPECT_EQ(response.substr(9, 3), "301");
  // The line break right after the final "/" shows that the query "x=1" is not carried over.
  EXPECT_NE(response.find("Location: /Downloads/\r\n"), std::string::npos) << response;
  auto followed = get("/Downloads");
  EXPECT_EQ(followed.response.statusCode, 200);
  EXPECT_NE(followed.body.find("<title>Files</title>"), std::string::npos);
}

}  // namespace tandor::testing

namespace tandor::testing {
namespace {

// Serves the documents folder with files limited to 1 MiB (as on a nearly full disk), uploads
// 4 MiB and exits with 0 when the upload was answered 507 and nothing was left in Downloads.
[[noreturn]] void uploadOntoAFullDisk() {
  testsupport::TempHome home;
  auto documents = platform::AppFolders::documents();
  std::filesystem::create_directories(documents / "Downloads");
  platform::HttpServer server({.address = "127.0.0.1", .port = 0, .documentRoot = documents, .connectionFactory = [] {
                                 return std::make_unique<WiFiHTTPConnection>();
                               }});
  if (server.start()) std::_Exit(2);
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past 1,048,576 bytes fails with an error instead of ending the
  // process. The upload has 4,194,304 bytes, so it must hit the limit. The hard limit is lowered
  // too, which an ordinary process cannot undo; hence the process of its own.
  rlimit limit{1 << 20, 1 << 20};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
  auto response = exchange(server.listeningPort(), rawUpload("large.bin", std::string(4 << 20, 'x')));
  bool refused = response.compare(9, 3, "507") == 0 && std::filesystem::is_empty(documents / "Downloads");
  // 1 means a wrong answer or a file left behind; 2 and 3 above mean that the server or the limit
  // could not be set up.
  std::_Exit(refused ? 0 : 1);
}

}  // namespace

TEST(WifiTransferDiskTest, AnUploadOntoAFullDiskIsAnsweredAsInsufficientStorage) {
  // In this style the child process starts the test program afresh instead of continuing as a fork
  // of one that may already have threads. The file size limit stays in that child and does not
  // reach the other tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(uploadOntoAFullDisk(), ::testing::ExitedWithCode(0), "");
}

}  // namespace tandor::testing
