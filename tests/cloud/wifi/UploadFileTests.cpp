// An upload never replaces a file: it takes the first free variant of its name, whether the name
// was taken before the upload began or while it was being written, and says which name it took.
#include <gtest/gtest.h>

#include <map>

#include "cloud/wifi/MultipartUploadParser.h"
#include "cloud/wifi/UploadFile.h"
#include "platform/foundation/Files.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/TempHome.h"

namespace tandor::wifi {
namespace {

namespace fs = std::filesystem;

// Each case fills a folder, uploads one file and compares the whole folder, so a replaced file or
// a leftover one fails the test just as a wrong name does.
TEST(UploadFile, ATakenNameGetsTheNextFreeVariantAndNothingIsReplaced) {
  struct Case {
    const char* sent;
    std::vector<const char*> present;  // files in the folder, each holding its own name
    const char* stored;
  };
  // Variants count from 2 and go before the extension, or at the end of a name without one: with
  // song.mp3 and song-2.mp3 present, the upload becomes song-3.mp3. A folder in the sent name is
  // dropped before the search.
  const Case cases[] = {
      {"song.mp3", {}, "song.mp3"},
      {"song.mp3", {"song.mp3"}, "song-2.mp3"},
      {"song.mp3", {"song.mp3", "song-2.mp3"}, "song-3.mp3"},
      {"notes", {"notes"}, "notes-2"},
      {"dir/clip.mp4", {"clip.mp4"}, "clip-2.mp4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    testsupport::TempHome home;
    auto folder = home.path() / "Downloads";
    fs::create_directories(folder);
    std::map<std::string, std::string> expected;
    for (const char* name : c.present) {
      // Each file holds its own name as content, so an upload written over it would show up in the
      // comparison.
      testsupport::writeBytes(folder / name, name);
      expected[name] = name;
    }
    UploadFailure failure;
    auto upload = UploadFile::create(folder, c.sent, failure);
    ASSERT_TRUE(upload);
    ASSERT_TRUE(upload->write("uploaded"));
    ASSERT_TRUE(upload->complete());
    // Read after complete(), because the name can still change until then.
    EXPECT_EQ(upload->name(), c.stored);
    expected[c.stored] = "uploaded";
    EXPECT_EQ(testsupport::folderContents(folder), expected);
  }
}

TEST(UploadFile, ANameTakenWhileTheUploadIsWrittenIsKept) {
  testsupport::TempHome home;
  auto folder = home.path() / "Downloads";
  UploadFailure failure;
  auto upload = UploadFile::create(folder, "photo.jpg", failure);
  ASSERT_TRUE(upload);
  ASSERT_TRUE(upload->write("the upload"));
  // The name was free when create() ran and is taken only now, so complete() has to look again
  // rather than rely on the earlier answer.
  testsupport::writeBytes(folder / "photo.jpg", "saved meanwhile");
  ASSERT_TRUE(upload->complete());
  EXPECT_EQ(upload->name(), "photo-2.jpg");
  EXPECT_EQ(testsupport::folderContents(folder),
            (std::map<std::string, std::string>{{"photo.jpg", "saved meanwhile"}, {"photo-2.jpg", "the upload"}}));
}

TEST(UploadFile, AMultipartUploadNamesTheFreeVariantItTook) {
  testsupport::TempHome home;
  auto folder = home.path() / "Downloads";
  fs::create_directories(folder);
  testsupport::writeBytes(folder / "a.txt", "older");
  const std::string boundary = "xyz";
  MultipartUploadParser parser(boundary, folder);
  // This part has no Content-Type header, and the CR LF before the closing delimiter is not
  // content, so the file holds exactly "newer".
  parser.feed("--xyz\r\nContent-Disposition: form-data; name=\"f\"; filename=\"a.txt\"\r\n\r\nnewer\r\n--xyz--\r\n");
  ASSERT_TRUE(parser.isComplete());
  // The parser reports the name the file was stored under, a-2.txt, and not the a.txt that was
  // sent.
  EXPECT_EQ(parser.storedFiles(), (std::vector<std::string>{"a-2.txt"}));
  EXPECT_EQ(testsupport::folderContents(folder),
            (std::map<std::string, std::string>{{"a.txt", "older"}, {"a-2.txt", "newer"}}));
}

}  // namespace
}  // namespace tandor::wifi
