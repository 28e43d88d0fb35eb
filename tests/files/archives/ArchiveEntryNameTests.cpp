// Entry names and times as archives made by other tools store them, each checked against what
// bsdtar (the reference extractor) makes of the same archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "files/archives/ArchiveEntryName.h"
#include "files/archives/ArchiveExtraction.h"
#include "files/archives/GzipExtraction.h"
#include "files/archives/Unrar.h"
#include "files/archives/ZipExtraction.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Patience.h"
#include "tests/support/StoredRarWriter.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testsupport::folderContents;

// Bit 11 is 0x0800 in the general purpose flags of a zip entry. It declares that the name is
// stored as UTF-8; the rows below set it or leave it clear to choose how the name bytes must be
// read.
constexpr std::uint16_t kUtf8Flag = 1 << 11;
constexpr const char* kBsdtar = "/usr/bin/bsdtar";

// Each byte of the upper half of code page 437, 32 to a name (so that the UTF-8 names stay below
// the longest file name).
std::string upperHalf(int quarter) {
  // Quarter 0 gives the bytes 0x80 to 0x9F and quarter 3 gives 0xE0 to 0xFF. A character of this
  // code page takes at most 3 bytes in UTF-8, so a name of 32 stays within 96 bytes.
  std::string bytes;
  for (int b = 0x80 + quarter * 32; b < 0x80 + (quarter + 1) * 32; ++b) bytes.push_back(static_cast<char>(b));
  return bytes;
}

// One row of the name table: a raw entry and the path it must have after extraction, relative to
// the destination. A folder is expected without its trailing slash, because that is how
// folderContents lists it.
struct NameCase {
  const char* what;
  testsupport::RawZipEntry entry;
  std::string expected;  // the extracted file's name
};

std::vector<NameCase> nameCases() {
  // DOS times count in steps of two seconds, so the even 12 is stored exactly and can be compared
  // to the second later.
  const auto date = testsupport::dosDateTime(2011, 7, 14, 9, 30, 12);
  // Bytes C3 A9 would be "é" in UTF-8, but without bit 11 they must come out as the two characters
  // "├⌐". A Unicode path field holds a checksum of the name it was written for, so the one made
  // for "renamed.txt" does not apply to "Gr\x81n.txt" and the stored name counts. "Fran\x87" is
  // split from "ais" because the hex escape would otherwise take in the "a" as another digit.
  return {
      {"code page 437 without bit 11", {"Caf\x82 na\x8bve \x99l.txt", "a", 0, "", date}, "Café naïve Öl.txt"},
      {"every upper-half byte, first quarter", {upperHalf(0), "b", 0, "", date}, "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"},
      {"every upper-half byte, second quarter", {upperHalf(1), "c", 0, "", date}, "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"},
      {"every upper-half byte, third quarter", {upperHalf(2), "d", 0, "", date}, "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"},
      {"every upper-half byte, fourth quarter",
       {upperHalf(3), "e", 0, "", date},
       "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0"},
      {"UTF-8 with bit 11", {"Crème brûlée.txt", "f", kUtf8Flag, "", date}, "Crème brûlée.txt"},
      {"bytes that only look like UTF-8, without bit 11", {"\xc3\xa9t\xc3\xa9.txt", "g", 0, "", date}, "├⌐t├⌐.txt"},
      {"a Unicode path field for its stored name",
       {"Stra_e.txt", "h", 0, testsupport::unicodePathField("Stra_e.txt", "Straße.txt"), date},
       "Straße.txt"},
      {"a Unicode path field written for another name",
       {"Gr\x81n.txt", "i", 0, testsupport::unicodePathField("renamed.txt", "Rot.txt"), date},
       "Grün.txt"},
      {"a folder in code page 437",
       {"Fran\x87"
        "ais/",
        "", 0, "", date},
       "Français"},
      {"a file in it, dated by an extended timestamp",
       {"Fran\x87"
        "ais/r\x82sum\x82.txt",
        "j", 0, testsupport::extendedTimestampField(1300000000), date},
       "Français/résumé.txt"},
  };
}

// Extracts `archive` into `into` with bsdtar (names not marked as UTF-8 read as code page 437);
// empty when it succeeded, else what it said.
std::string bsdtarExtract(const fs::path& archive, const fs::path& into) {
  // The -C option needs a folder that exists already. The log goes beside that folder, not into
  // it, so that it does not turn up when the extracted contents are compared.
  fs::create_directories(into);
  auto log = into.parent_path() / "bsdtar.log";
  testsupport::ChildProcess bsdtar(
      {kBsdtar, "--options", "hdrcharset=CP437", "-xf", archive.string(), "-C", into.string()}, {{"LC_ALL", "C.UTF-8"}},
      log);
  // Exit status 0 alone counts as success. The text is returned so that the caller's ASSERT_EQ
  // with "" prints the reason for a failure.
  if (bsdtar.waitForExit(testsupport::kPatience.count()) == 0) return "";
  return "bsdtar failed: " + testsupport::readBytes(log);
}

// Maps the relative path of each regular file to its modification time in whole seconds. Folders
// are left out, since creating files inside a folder changes its own time.
std::map<std::string, std::time_t> modificationTimes(const fs::path& folder) {
  std::map<std::string, std::time_t> times;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The structure starts zeroed, so an entry whose stat fails has no file type and is passed
    // over by the S_ISREG test.
    struct stat info {};
    ::stat(entry.path().c_str(), &info);
    if (S_ISREG(info.st_mode)) times[fs::relative(entry.path(), folder).string()] = info.st_mtime;
  }
  return times;
}

// Writes all the rows into one archive, extracts it with both programs into sibling folders, and
// compares the names, contents and times of the results.
TEST(ArchiveEntryNameTest, ZipNamesAndTimesComeOutAsBsdtarMakesThem) {
  if (!fs::exists(kBsdtar)) GTEST_SKIP() << "bsdtar (libarchive-tools, from scripts/bootstrap) is missing";
  testsupport::TempHome home;
  std::vector<testsupport::RawZipEntry> entries;
  std::map<std::string, std::string> expected;
  for (const auto& row : nameCases()) {
    entries.push_back(row.entry);
    // folderContents gives "/" as the content of a folder. The "Français/" row is the one without
    // data, so empty data can stand for a folder here.
    expected[row.expected] = row.entry.data.empty() ? "/" : row.entry.data;
  }
  auto archive = home.path() / "desktop.zip";
  testsupport::writeRawZip(archive, entries);

  fs::create_directory(home.path() / "ours");
  ASSERT_TRUE(archives::unzipArchive(archive, home.path() / "ours"));
  ASSERT_EQ(bsdtarExtract(archive, home.path() / "bsdtar"), "");
  auto ours = folderContents(home.path() / "ours");
  // Comparing whole maps also catches extra files. The loop below repeats the check by name so
  // that a failure says which row of the table went wrong.
  EXPECT_EQ(ours, expected);
  EXPECT_EQ(ours, folderContents(home.path() / "bsdtar"));
  for (const auto& row : nameCases()) EXPECT_TRUE(ours.contains(row.expected)) << row.what;

  auto times = modificationTimes(home.path() / "ours");
  EXPECT_EQ(times, modificationTimes(home.path() / "bsdtar"));
  // This entry also carries the DOS date of July 2011, so the extended timestamp must win over it.
  EXPECT_EQ(times["Français/résumé.txt"], 1300000000);
  // A DOS time has no time zone and is read as local time, hence mktime. Months count from 0 and
  // years from 1900, so 6 and 111 mean July 2011; -1 lets mktime find out whether summer time
  // applied.
  std::tm local{.tm_sec = 12, .tm_min = 30, .tm_hour = 9, .tm_mday = 14, .tm_mon = 6, .tm_year = 111, .tm_isdst = -1};
  EXPECT_EQ(times["Crème brûlée.txt"], std::mktime(&local));
}

TEST(ArchiveEntryNameTest, AZipNameFlaggedAsUtf8ThatIsNotIsLeftOutAndTheOthersWritten) {
  testsupport::TempHome home;
  auto archive = home.path() / "a.zip";
  // The byte 0xFF cannot occur in UTF-8, so the first name contradicts its own flag.
  testsupport::writeRawZip(archive, {{"bad\xff.txt", "x", kUtf8Flag}, {"good.txt", "y", kUtf8Flag}});
  fs::create_directory(home.path() / "out");
  // One refused entry is enough to make the result false, although the other entry is written.
  EXPECT_FALSE(archives::unzipArchive(archive, home.path() / "out"));
  EXPECT_EQ(folderContents(home.path() / "out"), (std::map<std::string, std::string>{{"good.txt", "y"}}));
}

TEST(ArchiveEntryNameTest, RarNamesNotMarkedAsUnicodeAreUtf8WhenTheyCanBeElseCodePage437) {
  testsupport::TempHome home;
  auto archive = home.path() / "a.rar";
  // In the first name, 0x82 followed by "." is not valid UTF-8, so it falls back to code page 437
  // and becomes "é". The second is valid UTF-8 and is taken as such without any mark, unlike a zip
  // name without bit 11.
  testsupport::writeStoredRar(archive, {{"Caf\x82.txt", "dos", false, false},
                                        {"Crème.txt", "unix", false, false},
                                        {"Noël.txt", "unicode", false, true}});
  fs::create_directory(home.path() / "out");
  ASSERT_TRUE(Unrar::unRARDestPath(archive.string(), (home.path() / "out").string()));
  EXPECT_EQ(folderContents(home.path() / "out"),
            (std::map<std::string, std::string>{{"Café.txt", "dos"}, {"Crème.txt", "unix"}, {"Noël.txt", "unicode"}}));
  // The month is left at 0, so this is midnight local time on 1 January 2020.
  std::tm local{.tm_mday = 1, .tm_year = 120, .tm_isdst = -1};  // the writer's date of every entry
  for (const auto& [name, time] : modificationTimes(home.path() / "out")) EXPECT_EQ(time, std::mktime(&local)) << name;
}

TEST(ArchiveEntryNameTest, AGzipFileKeepsTheTimeItsHeaderGives) {
  testsupport::TempHome home;
  auto gzip = testsupport::gzipBytes("data");
  // The gzip header keeps its time in bytes 4 to 7, lowest byte first: 1300000000 is 0x4D7C6D00
  // and is stored as 00 6D 7C 4D.
  for (int i = 0; i < 4; ++i) gzip[4 + i] = static_cast<char>((1300000000u >> (8 * i)) & 0xFF);
  testsupport::writeBytes(home.path() / "a.txt.gz", gzip);
  ASSERT_TRUE(archives::gunzipFile(home.path() / "a.txt.gz", home.path() / "a.txt"));
  EXPECT_EQ(modificationTimes(home.path())["a.txt"], 1300000000);
}

// A failed extraction takes back the folder it made, unless a file went into it; a folder that
// was there before stays.
TEST(ArchiveEntryNameTest, AFailedExtractionLeavesNoEmptyFolderBehind) {
  testsupport::TempHome home;
  auto folder = home.path().string();
  // Both names climb out of the destination, the second by going down one folder and up two, so
  // nothing can be written.
  testsupport::writeRawZip(home.path() / "refused.zip", {{"../escape.txt", "x"}, {"deep/../../up.txt", "y"}});
  testsupport::writeRawZip(home.path() / "part.zip", {{"../escape.txt", "x"}, {"kept.txt", "y"}});
  // The signature is that of a zip entry but no directory follows, so opening the archive fails.
  testsupport::writeBytes(home.path() / "broken.zip", "PK\x03\x04 not a zip");
  testsupport::writeRawZip(home.path() / "existing.zip", {{"../escape.txt", "x"}});
  fs::create_directory(home.path() / "existing");

  // An archive of which some entries were written says how many were left out.
  struct Case {
    const char* name;
    const char* title;
    const char* message;
  } cases[] = {
      {"refused.zip", "Unzip Error", "Error extraction from this zip file."},
      {"part.zip", "Unzip Message", "The zip file have been extracted to folder part, but 1 entry was left out."},
      {"broken.zip", "Unzip Error", "Error extraction from this zip file."},
      {"existing.zip", "Unzip Error", "Error extraction from this zip file."}};
  for (const auto& c : cases) {
    // The destination takes the archive's name without its extension, so "part.zip" goes to
    // "part". It is made before the extraction runs, which is why a failed run has a folder to
    // take back.
    auto job = archives::makeExtractionJob(archives::ArchiveKind::Zip, folder, c.name);
    archives::makeDestinationFolder(job);
    auto result = archives::extractInBackground(job);
    EXPECT_EQ(result.title, c.title) << c.name;
    EXPECT_EQ(result.message, c.message) << c.name;
  }
  EXPECT_FALSE(fs::exists(home.path() / "refused"));
  EXPECT_FALSE(fs::exists(home.path() / "broken"));
  EXPECT_EQ(folderContents(home.path() / "part"), (std::map<std::string, std::string>{{"kept.txt", "y"}}));
  // This folder is empty too, but it was there before the job, so it must not be removed.
  EXPECT_TRUE(fs::is_directory(home.path() / "existing"));
}

}  // namespace
}  // namespace tandor
