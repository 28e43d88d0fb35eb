/*
 * Feeds hand-built multipart/form-data bodies to the upload parser and checks which files it
 * leaves in a folder. part() wraps content in a delimiter line and headers, and each test adds the
 * closing delimiter itself or cuts the body short before it. The results are read through
 * isComplete(), storedFiles() and the folder, since a stray temporary file would show only there.
 */
#include <gtest/gtest.h>

#include "cloud/wifi/MultipartUploadParser.h"
#include "platform/foundation/Files.h"
#include "tests/support/TempHome.h"

namespace tandor::wifi {

namespace {
// The dashes here belong to the boundary itself; a delimiter line puts two more in front, so it
// starts with six.
constexpr const char* kBoundary = "----form7MA4YWxk";

// The CR LF after the content belongs to the next delimiter and must not end up in the stored
// file.
std::string part(const std::string& disposition, const std::string& content) {
  return std::string("--") + kBoundary + "\r\nContent-Disposition: form-data; " + disposition +
         "\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n";
}

// A missing file reads as "<missing>", which keeps it apart from an empty one.
std::string readText(const std::filesystem::path& path) {
  auto data = platform::readFile(path);
  return data ? std::string(data->begin(), data->end()) : "<missing>";
}
}  // namespace

TEST(MultipartUpload, BoundaryAndFileNameComeFromTheirHeaders) {
  EXPECT_EQ(MultipartUploadParser::boundaryFromContentType("multipart/form-data; boundary=abc"), "abc");
  // The type is matched whatever its case, and a quoted boundary keeps its space and ends at the
  // closing quote, before "; x=1".
  EXPECT_EQ(MultipartUploadParser::boundaryFromContentType("Multipart/Form-Data; boundary=\"a b\"; x=1"), "a b");
  EXPECT_EQ(MultipartUploadParser::boundaryFromContentType("text/plain; boundary=abc"), std::nullopt);
  EXPECT_EQ(MultipartUploadParser::boundaryFromContentType("multipart/form-data"), std::nullopt);
  EXPECT_EQ(
      MultipartUploadParser::fileNameFromDisposition("Content-Disposition: form-data; name=\"f\"; filename=\"a.txt\""),
      "a.txt");
  EXPECT_EQ(
      MultipartUploadParser::fileNameFromDisposition("Content-Disposition: form-data; name=\"f\"; filename=a.txt"),
      std::nullopt);
  EXPECT_EQ(MultipartUploadParser::fileNameFromDisposition("Content-Disposition: form-data; name=\"f\""), std::nullopt);
}

TEST(MultipartUpload, EachFilePartGoesToItsOwnFileWhereverThePiecesAreCut) {
  // Contents that hold the boundary's start, CR LF runs and a trailing CR LF.
  const std::string first = "line one\r\n--" + std::string(kBoundary).substr(0, 8) + "\r\n\r\nend\r\n";
  // Far longer than the 4096-byte cut, so this content is spread over many feed() calls.
  const std::string second(70000, 'z');
  // Text before the first delimiter and after the last is skipped, fields without a filename store
  // nothing, and a path sent as the name is reduced to its last component.
  const std::string body = std::string("preamble\r\n") + part("name=\"MAX_FILE_SIZE\"", "10000000000") +
                           part("name=\"fileselect[]\"; filename=\"C:\\\\Users\\\\me\\\\first.txt\"", first) +
                           part("name=\"other\"; filename=\"dir/second.bin\"", second) +
                           part("name=\"button\"", "Submit") + "--" + kBoundary + "--\r\nepilogue";
  // A cut of 1 splits the body at every possible place, including inside delimiters and between CR
  // and LF; body.size() gives it in one piece.
  for (std::size_t cut :
       {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{33}, std::size_t{4096}, body.size()}) {
    SCOPED_TRACE(cut);
    testsupport::TempHome home;
    auto folder = home.path() / "up";
    MultipartUploadParser parser(kBoundary, folder);
    for (std::size_t at = 0; at < body.size(); at += cut) parser.feed(std::string_view(body).substr(at, cut));
    EXPECT_TRUE(parser.isComplete());
    EXPECT_EQ(parser.storedFiles(), (std::vector<std::string>{"first.txt", "second.bin"}));
    EXPECT_EQ(readText(folder / "first.txt"), first);
    // Compared inside EXPECT_TRUE so that a failure doesn't print 70000 characters.
    EXPECT_TRUE(readText(folder / "second.bin") == second);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 2u);  // no field became a file, no temporary file is left
  }
}

TEST(MultipartUpload, NamesThatCannotBeStoredStoreNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"filename=unquoted.txt", "no quotes"},    {"filename=\"\"", "empty"},
      {"filename=\".remotesources\"", "hidden"}, {"filename=\"../\"", "nothing after the separator"},
      {"filename=\"x.plist\"", "hidden kind"},
  };
  for (const auto& [disposition, why] : cases) {
    SCOPED_TRACE(why);
    testsupport::TempHome home;
    auto folder = home.path() / "Downloads";
    MultipartUploadParser parser(kBoundary, folder);
    parser.feed(part(std::string("name=\"file\"; ") + disposition, "data") + "--" + kBoundary + "--\r\n");
    // A refused name drops only that part; the parser still reads on to the closing delimiter.
    EXPECT_TRUE(parser.isComplete());
    EXPECT_TRUE(parser.storedFiles().empty());
    EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder));
  }
}

TEST(MultipartUpload, AnUnfinishedUploadLeavesNoFile) {
  testsupport::TempHome home;
  auto folder = home.path() / "Downloads";
  {
    MultipartUploadParser parser(kBoundary, folder);
    // The 3000 bytes end inside the 5000-byte content, so the file has been begun but its closing
    // delimiter never comes.
    parser.feed(part("name=\"file\"; filename=\"cut.bin\"", std::string(5000, 'c')).substr(0, 3000));
    EXPECT_FALSE(parser.isComplete());
  }
  // The parser is destroyed at the end of the block above, and by then its partial file must be
  // gone. is_empty() reports an error for a missing path, so the folder itself has to exist.
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace tandor::wifi
