/*
 * Tests the extraction of zip, rar and gzip archives that are written on the spot and often
 * damaged byte by byte afterwards. Behaviour shared by zip and rar is written once as
 * parameterised tests, which reach each format through an ArchiveKind holding functions to write,
 * extract and falsify an archive. The usual path is to write the archive, patch its bytes if
 * needed, extract it, and compare the whole destination folder with a map in which "/" stands for
 * a folder. Further tests cover zip, gzip and rar features of their own, and what happens when the
 * disk has no room. In the failure cases a file already at the destination must keep its old
 * bytes, and no partial or temporary file may stay behind.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "files/archives/ArchiveEntryPath.h"
#include "files/archives/ArchiveExtraction.h"
#include "files/archives/GzipExtraction.h"
#include "files/archives/Unrar.h"
#include "files/archives/ZipExtraction.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/StoredRarWriter.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;
using testsupport::folderContents;
using testsupport::readBytes;
using testsupport::writeBytes;

using Contents = std::map<std::string, std::string>;

// One archive kind: how a test writes an archive of entries and how it is extracted.
struct ArchiveKind {
  // Also the extension of the archive file and the suffix of the parameterised test's name, so it
  // must consist of letters, digits or underscores.
  const char* name;
  // Takes pairs of name and data. A name ending in "/" asks for a folder.
  std::function<void(const fs::path&, const std::vector<std::pair<std::string, std::string>>&)> write;
  std::function<bool(const fs::path&, const fs::path&)> extract;
  // Makes the headers of the archive's first entry declare `size` bytes, whatever its data holds.
  std::function<void(std::string& archive, std::uint32_t size)> declareFirstEntrySize;
};

// The little-endian bytes of `value`.
std::string littleEndian32(std::uint32_t value) {
  // For example, 900 is 0x384 and becomes the bytes 84 03 00 00.
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

// The zip side of the shared tests. Names are passed to the writer unchanged, including a trailing
// slash for a folder.
ArchiveKind zipKind() {
  return {
      "zip",
      [](const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
        std::vector<testsupport::ZipEntry> zipEntries;
        for (const auto& [name, data] : entries) zipEntries.push_back({name, data});
        testsupport::writeZip(path, zipEntries);
      },
      [](const fs::path& archive, const fs::path& destination) { return archives::unzipArchive(archive, destination); },
      [](std::string& archive, std::uint32_t size) {
        // The uncompressed size in the entry's local header and in the central directory.
        archive.replace(archive.find("PK\x03\x04") + 22, 4, littleEndian32(size));
        // Both copies get the same value, so the headers agree with each other and the only
        // disagreement is with the data. find returns the first match of each signature, which
        // belongs to the first entry.
        archive.replace(archive.find("PK\x01\x02") + 24, 4, littleEndian32(size));
      }};
}

// The rar side of the shared tests. Its writer marks folders with a flag where zip uses a trailing
// slash, so the names are translated on the way.
ArchiveKind rarKind() {
  return {"rar",
          [](const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
            std::vector<testsupport::RarEntry> rarEntries;
            for (const auto& [name, data] : entries) {
              // "folder/" becomes the name "folder" with the folder flag set; an empty name is
              // checked first because back() needs at least one character.
              bool folder = !name.empty() && name.back() == '/';
              rarEntries.push_back({folder ? name.substr(0, name.size() - 1) : name, data, folder});
            }
            testsupport::writeStoredRar(path, rarEntries);
          },
          [](const fs::path& archive, const fs::path& destination) {
            return Unrar::unRARDestPath(archive.string(), destination.string());
          },
          [](std::string& archive, std::uint32_t size) {
            // The first file header follows the 7-byte marker and the 13-byte main header; its
            // unpacked size is 11 bytes in, and its CRC (the low half of the CRC-32 of the rest
            // of the header) is made again.
            constexpr std::size_t kHeader = 20;
            // The packed size in the 4 bytes before this field is left alone, so a reader can
            // still find the next header after the entry's data.
            archive.replace(kHeader + 11, 4, littleEndian32(size));
            // The header's length is a 16-bit field at offset 5, lowest byte first. The casts keep
            // bytes above 0x7F from being sign-extended.
            unsigned length = static_cast<unsigned char>(archive[kHeader + 5]) |
                              static_cast<unsigned char>(archive[kHeader + 6]) << 8;
            // The checksum covers the header from its third byte on, because the first two hold
            // the checksum itself. Were it not made again, the entry would be refused for a
            // damaged header and the size check would not be reached.
            auto crc = crc32(0, reinterpret_cast<const Bytef*>(archive.data() + kHeader + 2), length - 2);
            archive[kHeader] = static_cast<char>(crc & 0xFF);
            archive[kHeader + 1] = static_cast<char>((crc >> 8) & 0xFF);
          }};
}

// Runs each shared test once for zip and once for rar, in a new temporary home.
class ArchiveExtractionTest : public ::testing::TestWithParam<ArchiveKind> {
 protected:
  void SetUp() override {
    // The archive and the destination "out" lie side by side in "Documents". An entry that climbs
    // one level out of the destination would therefore land in a folder that the tests can list.
    folder = home.path() / "Documents";
    destination = folder / "out";
    fs::create_directories(destination);
    archive = folder / (std::string("a.") + GetParam().name);
  }

  // Writes the archive and extracts it at once. Tests that must alter the bytes in between call
  // the two functions of the parameter themselves.
  bool extract(const std::vector<std::pair<std::string, std::string>>& entries) {
    GetParam().write(archive, entries);
    return GetParam().extract(archive, destination);
  }

  testsupport::TempHome home;
  fs::path folder, destination, archive;
};

TEST_P(ArchiveExtractionTest, WritesFoldersEmptyFilesAndNonAsciiNames) {
  // "sub/deeper" and "Привет" have no entries of their own, so extraction must create parent
  // folders as needed. A backslash counts as a separator, which puts win.txt into "sub".
  EXPECT_TRUE(extract({{"top.txt", "top"},
                       {"sub/deeper/inner.txt", "inner"},
                       {"empty.txt", ""},
                       {"folder/", ""},
                       {"sub\\win.txt", "backslash"},
                       {"Привет/日本語 ü.txt", "unicode"}}));
  EXPECT_EQ(folderContents(destination), (Contents{{"top.txt", "top"},
                                                   {"sub", "/"},
                                                   {"sub/deeper", "/"},
                                                   {"sub/deeper/inner.txt", "inner"},
                                                   {"sub/win.txt", "backslash"},
                                                   {"empty.txt", ""},
                                                   {"folder", "/"},
                                                   {"Привет", "/"},
                                                   {"Привет/日本語 ü.txt", "unicode"}}));
}

TEST_P(ArchiveExtractionTest, NamesLeavingTheFolderAreSkippedAndMakeTheResultAnError) {
  // Each of the first five names is refused for a different form: a parent step, an absolute path,
  // a parent step with a backslash, a drive prefix, and a path that goes down once and up twice.
  EXPECT_FALSE(extract({{"../escaped.txt", "x"},
                        {"/abs.txt", "x"},
                        {"..\\win.txt", "x"},
                        {"C:drive.txt", "x"},
                        {"sub/../../up.txt", "x"},
                        {"kept.txt", "kept"}}));
  // The listing starts one level above the destination, so that an escaped.txt, win.txt or up.txt
  // written beside the archive would be found.
  EXPECT_EQ(folderContents(folder),
            (Contents{{archive.filename().string(), readBytes(archive)}, {"out", "/"}, {"out/kept.txt", "kept"}}));
  EXPECT_FALSE(fs::exists("/abs.txt"));
}

TEST_P(ArchiveExtractionTest, ReplacesExistingFilesOfTheSameName) {
  // The old file has other bytes but the same length, so the content has to be compared to see the
  // replacement.
  writeBytes(destination / "same.txt", "old");
  EXPECT_TRUE(extract({{"same.txt", "new"}}));
  EXPECT_EQ(readBytes(destination / "same.txt"), "new");
}

TEST_P(ArchiveExtractionTest, TruncatedArchiveFailsAndKeepsTheExistingFile) {
  writeBytes(destination / "keep.txt", "original");
  // Half of the zip lacks the central directory, which stands at the end. Half of the stored rar
  // ends within the 100000 bytes of the first entry. So neither kind can deliver keep.txt whole.
  GetParam().write(archive, {{"keep.txt", std::string(100000, 'n')}, {"other.txt", "other"}});
  auto bytes = readBytes(archive);
  writeBytes(archive, bytes.substr(0, bytes.size() / 2));
  EXPECT_FALSE(GetParam().extract(archive, destination));
  // The old content must survive, which rules out opening the target for writing before the new
  // data has proved complete.
  EXPECT_EQ(folderContents(destination), (Contents{{"keep.txt", "original"}}));
}

// An entry's headers may declare a size that its data does not hold: nothing is written past the
// declared size, and data that ends before it is not kept cut short as if it were whole.
TEST_P(ArchiveExtractionTest, AnEntryWhoseDataDisagreesWithItsDeclaredSizeIsLeftOut) {
  // The real data is 300 bytes long, so 900 declares too much and 100 too little.
  struct Case {
    const char* what;
    std::uint32_t declared;
  } cases[] = {{"data shorter than declared", 900}, {"data longer than declared", 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round starts from an emptied destination, so that honest.txt from the first round
    // cannot hide a failure in the second.
    fs::remove_all(destination);
    fs::create_directories(destination);
    writeBytes(destination / "lying.txt", "original");
    GetParam().write(archive, {{"lying.txt", std::string(300, 'z')}, {"honest.txt", "honest"}});
    auto bytes = readBytes(archive);
    GetParam().declareFirstEntrySize(bytes, c.declared);
    writeBytes(archive, bytes);
    EXPECT_FALSE(GetParam().extract(archive, destination));
    // A bad entry makes the result false but does not end the extraction: the entry after it is
    // still written.
    EXPECT_EQ(folderContents(destination), (Contents{{"lying.txt", "original"}, {"honest.txt", "honest"}}));
  }
}

TEST_P(ArchiveExtractionTest, NotAnArchiveFails) {
  writeBytes(archive, "plain text, not an archive");
  EXPECT_FALSE(GetParam().extract(archive, destination));
  // A path where no archive exists must fail in the same way as a file of another format.
  EXPECT_FALSE(GetParam().extract(folder / "missing", destination));
  EXPECT_TRUE(fs::is_empty(destination));
}

// Each test is named after its kind, for example
// Kinds/ArchiveExtractionTest.NotAnArchiveFails/zip.
INSTANTIATE_TEST_SUITE_P(Kinds, ArchiveExtractionTest, ::testing::Values(zipKind(), rarKind()),
                         [](const auto& info) { return std::string(info.param.name); });

// A path of `parts` parts: folders "d", then the file "f".
std::string deep(std::size_t parts) {
  // The loop starts at 1 because the file is a part as well: deep(1) is "f" and deep(3) is
  // "d/d/f".
  std::string path;
  for (std::size_t i = 1; i < parts; ++i) path += "d/";
  return path + "f";
}

TEST(EntryPathTest, RefusesNamesThatLeaveTheFolderOrAreNotTextOrAreTooDeep) {
  // An expected value of nullopt means that the name is refused. "a/.." is refused although it
  // would not leave the folder, while "..a" and "b.." are ordinary names that merely contain dots.
  // The name with a zero byte is built with its length, since it would otherwise end at that byte.
  // A trailing slash does not count as a part, so the deepest accepted path may end in one.
  struct Case {
    std::string name;
    std::optional<std::string> relative;
  } cases[] = {
      {"a/b.txt", "a/b.txt"},
      {"a\\b.txt", "a/b.txt"},
      {"./a//b/", "a/b"},
      {"..", std::nullopt},
      {"a/..", std::nullopt},
      {"/etc/x", std::nullopt},
      {"\\x", std::nullopt},
      {"c:\\x", std::nullopt},
      {"", std::nullopt},
      {"./", std::nullopt},
      {"a\xff.txt", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"..a/b..", "..a/b.."},
      {deep(archives::kMostEntryPathParts), deep(archives::kMostEntryPathParts)},
      {deep(archives::kMostEntryPathParts) + "/", deep(archives::kMostEntryPathParts)},
      {deep(archives::kMostEntryPathParts + 1), std::nullopt},
  };
  for (const auto& c : cases) {
    auto relative = archives::entryRelativePath(c.name);
    // The path is turned into a string first, so that the comparison sees the exact separators.
    EXPECT_EQ(relative ? std::optional<std::string>(relative->string()) : std::nullopt, c.relative) << c.name;
  }
}

TEST(ZipExtractionTest, CorruptEntryFailsAndLeavesTheOtherEntriesAndNoTemporaryFile) {
  testsupport::TempHome home;
  auto archive = home.path() / "c.zip";
  auto destination = home.path() / "out";
  fs::create_directories(destination);
  writeBytes(destination / "bad.txt", "original");
  // The damaged entry comes first, so good.txt shows that extraction goes on after the failure.
  testsupport::writeZip(archive, {{"bad.txt", std::string(5000, 'b')}, {"good.txt", "good"}});
  auto bytes = readBytes(archive);
  // The CRC that the central directory records for the first entry no longer matches its data.
  bytes[bytes.find("PK\x01\x02") + 16] ^= 0x55;
  writeBytes(archive, bytes);
  // A wrong checksum shows up once all 5000 bytes have been read. The old bad.txt can survive this
  // only if the new data is kept apart from it until then.
  EXPECT_FALSE(archives::unzipArchive(archive, destination));
  EXPECT_EQ(folderContents(destination), (Contents{{"bad.txt", "original"}, {"good.txt", "good"}}));
}

TEST(ZipExtractionTest, AnArchiveProtectedByAPasswordIsRefusedAsSuchAndWritesNothing) {
  testsupport::TempHome home;
  auto archive = home.path() / "secret.zip";
  testsupport::writeZip(archive, {{"plain.txt", "plain"}, {"secret.txt", "secret"}});
  auto bytes = readBytes(archive);
  // The second entry is marked encrypted in its local header and in the central directory.
  bytes[bytes.find("PK\x03\x04", 4) + 6] |= 1;
  // Bit 0 of the flags marks an encrypted entry; the flags stand 6 bytes into a local header and 8
  // bytes into a directory record. Each search starts 4 bytes past the first signature to reach
  // the second entry. The data itself stays unencrypted, so the refusal rests on the flag.
  bytes[bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 4) + 8] |= 1;
  writeBytes(archive, bytes);
  auto job = archives::makeExtractionJob(archives::ArchiveKind::Zip, home.path().string(), "secret.zip");
  fs::create_directories(job.destpath);
  auto result = archives::unzipBackground(job);
  EXPECT_EQ(result.title, "Unzip Error");
  EXPECT_EQ(result.message, "This zip file is protected by a password. Protected archives cannot be extracted.");
  // plain.txt is not protected and stands first, yet it must not be written: the archive is
  // refused as a whole.
  EXPECT_TRUE(fs::is_empty(job.destpath));
}

TEST(ZipExtractionTest, DoesNotWriteThroughALinkInTheDestination) {
  testsupport::TempHome home;
  auto archive = home.path() / "l.zip";
  auto destination = home.path() / "out";
  auto elsewhere = home.path() / "elsewhere";
  fs::create_directories(destination);
  fs::create_directories(elsewhere);
  // "link/x.txt" has no parent step and looks harmless as text. The danger shows only on the disk,
  // where "link" leads out of the destination.
  fs::create_directory_symlink(elsewhere, destination / "link");
  testsupport::writeZip(archive, {{"link/x.txt", "x"}});
  EXPECT_FALSE(archives::unzipArchive(archive, destination));
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// Bytes that do not compress, so that an entry's data spans many read windows of the archive.
std::string noise(std::size_t size, unsigned seed) {
  // The same size and seed give the same bytes in every run, so a failure can be repeated.
  std::string bytes(size, '\0');
  // The generator would stay at zero once its state was zero; adding 1 prevents that for seed 0.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  return bytes;
}

// Archives of many entries, large and small, in nested folders: every entry lands whole at its
// path, and an entry named twice ends with its later bytes, as written one after another.
TEST(ZipExtractionTest, ManyEntriesOfAllSizesEachLandWholeAndTheLaterOfTwoNamesWins) {
  // The second case repeats the whole run with two names that occur twice, one near the start and
  // one at the end of the archive.
  struct Case {
    const char* what;
    bool nameTwice;
  };
  for (const Case& c : {Case{"distinct names", false}, Case{"a name given twice", true}}) {
    SCOPED_TRACE(c.what);
    testsupport::TempHome home;
    auto archive = home.path() / "many.zip";
    auto destination = home.path() / "out";
    fs::create_directories(destination);
    std::vector<testsupport::ZipEntry> entries;
    Contents expected;
    // Adds an entry and records what must be found for it. A second call with the same name
    // overwrites the record, which is the rule that the later entry wins.
    auto add = [&](const std::string& name, const std::string& data) {
      entries.push_back({name, data});
      expected[name] = data;
    };
    // One entry of 5 MiB that hardly compresses, one of 1 MiB that compresses very well, and then
    // 300 of less than 5000 bytes each.
    add("big/noise.bin", noise(5 << 20, 1));
    add("text.txt", std::string(1 << 20, 't'));
    // The files spread over the folders d0 to d6, with e0 to e2 in each. f0 gets 0 bytes, so an
    // empty file is among them.
    for (int i = 0; i < 300; ++i) {
      add("d" + std::to_string(i % 7) + "/e" + std::to_string(i % 3) + "/f" + std::to_string(i),
          noise(static_cast<std::size_t>(i * 37 % 5000), static_cast<unsigned>(i)));
    }
    add("empty/", "");
    if (c.nameTwice) {
      // Inserted directly and not through add, so the expected content of text.txt remains the 1
      // MiB that follows it. The other pair works the other way round: d0/e0/f0 was added empty by
      // the loop and must end with the later bytes.
      entries.insert(entries.begin(), {"text.txt", "the earlier bytes"});
      add("d0/e0/f0", "the later bytes");
    }
    testsupport::writeZip(archive, entries);
    EXPECT_TRUE(archives::unzipArchive(archive, destination));
    auto contents = folderContents(destination);
    for (const auto& [name, data] : expected) {
      // Folder names are recorded with a trailing slash, which folderContents leaves out.
      if (name.back() == '/') {
        EXPECT_EQ(contents[name.substr(0, name.size() - 1)], "/");
      } else {
        // A plain comparison in EXPECT_TRUE prints just the name on failure; EXPECT_EQ would print
        // megabytes of data.
        EXPECT_TRUE(contents[name] == data) << name;
      }
    }
    std::size_t files = 0;
    for (const auto& [name, data] : contents) files += data != "/";
    // There are 303 expected names in both cases, since a repeated name adds no key. One of them
    // is the folder "empty/", which leaves 302 files.
    EXPECT_EQ(files, expected.size() - 1);  // and nothing else, no temporary file either
  }
}

TEST(ExtractionSpaceTest, AnArchiveDeclaringMoreThanTheFreeSpaceIsRefusedBeforeWriting) {
  testsupport::TempHome home;
  auto destination = home.path() / "out";
  // A zip bomb's directory: a thousand entries, each declaring almost 4 GiB.
  std::vector<testsupport::ZipEntry> entries;
  // Each entry really holds one byte, so the archive stays small and the huge sizes exist in its
  // directory alone.
  for (int i = 0; i < 1000; ++i) entries.push_back({"bomb" + std::to_string(i), "x"});
  testsupport::writeZip(home.path() / "bomb.zip", entries);
  auto bytes = readBytes(home.path() / "bomb.zip");
  for (auto at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
    // This is 0xFFFFFFF0, or 4294967280 bytes, about 4.3 TB for the thousand entries. It stays
    // below 0xFFFFFFFF, which the zip format reserves to say that the size stands in a Zip64
    // field.
    bytes.replace(at + 24, 4, "\xf0\xff\xff\xff");  // the uncompressed size
  }
  writeBytes(home.path() / "bomb.zip", bytes);
  archives::ExtractionProblem problem{};
  EXPECT_FALSE(archives::unzipArchive(home.path() / "bomb.zip", destination, &problem));
  EXPECT_EQ(problem, archives::ExtractionProblem::NoSpace);
  // The test did not create the destination, so it may be absent or empty, as long as no entry was
  // written.
  EXPECT_TRUE(!fs::exists(destination) || fs::is_empty(destination));

  // The same refusal through the background job, which must put the cause into words for the user.
  auto result = archives::extractInBackground(
      archives::makeExtractionJob(archives::ArchiveKind::Zip, home.path().string(), "bomb.zip"));
  EXPECT_EQ(result.title, "Unzip Error");
  EXPECT_NE(result.message.find("not enough free space"), std::string::npos);
}

// A disk out of inodes while bytes are free: each kind names the cause as a full disk does.
TEST(ExtractionSpaceTest, ADiskOutOfInodesIsNamedAsNotEnoughSpace) {
  testsupport::TempHome home;
  testsupport::SmallDisk disk(home.path() / "disk", 4 << 20, 8);
  // Mounting a disk can be impossible where the tests run; the test is then skipped and gives the
  // reason.
  if (!disk.mounted()) GTEST_SKIP() << disk.problem();
  auto folder = home.path() / "disk";
  std::vector<testsupport::ZipEntry> zipEntries;
  std::vector<testsupport::RarEntry> rarEntries;
  // Twelve small entries need more new files than remain on the disk after the archives and
  // fillers.
  for (int i = 0; i < 12; ++i) {
    zipEntries.push_back({"f" + std::to_string(i), "x"});
    rarEntries.push_back({"f" + std::to_string(i), "x"});
  }
  testsupport::writeZip(folder / "many.zip", zipEntries);
  testsupport::writeStoredRar(folder / "many.rar", rarEntries);
  writeBytes(folder / "one.txt.gz", testsupport::gzipBytes("one"));
  // Creates empty files until one cannot be opened. They use up inodes but no data space, so the
  // later failure is not caused by missing bytes. The archives had to be written before this.
  for (int i = 0; fs::exists(folder) && i < 16; ++i) {
    std::ofstream filler(folder / ("filler-" + std::to_string(i)));
    if (!filler) break;
  }
  for (auto kind : {archives::ArchiveKind::Zip, archives::ArchiveKind::Rar, archives::ArchiveKind::Gzip}) {
    // The array is indexed by the value of the enum and not by the order of the loop, so its order
    // must match the enum's declaration: rar, zip, gzip.
    static const char* names[] = {"many.rar", "many.zip", "one.txt.gz"};
    auto job = archives::makeExtractionJob(kind, folder.string(), names[static_cast<int>(kind)]);
    // A gzip file unpacks to a single file and needs no folder of its own. For the other two,
    // making the folder may already fail for lack of inodes, and the message must still name the
    // cause.
    if (kind != archives::ArchiveKind::Gzip) archives::makeDestinationFolder(job);
    auto result = archives::extractInBackground(job);
    EXPECT_NE(result.message.find("not enough free space"), std::string::npos) << job.name << ": " << result.message;
  }
}

// The first case has two entries; the second adds 100 small ones.
enum class FullDiskCase { Zip, ZipOfManyEntries, Gzip };

// Extracts with writes limited to 1 MiB per file (as on a nearly full disk) and exits with 0 when
// the extraction stopped at the full file with NoSpace, the partial file removed, and nothing
// after it written (for many entries, extracted side by side: no temporary file left either).
[[noreturn]] void extractOntoAFullDisk(FullDiskCase kind) {
  testsupport::TempHome home;
  auto destination = home.path() / "out";
  fs::create_directories(destination);
  // 4 MiB of one letter compress to a small archive but exceed the limit of 1 MiB when extracted.
  std::string large(4 << 20, 'z');
  std::vector<testsupport::ZipEntry> entries{{"large.bin", large}, {"after.txt", "after"}};
  if (kind == FullDiskCase::ZipOfManyEntries) {
    for (int i = 0; i < 100; ++i) entries.push_back({"small/" + std::to_string(i), "small"});
  }
  // Both archives are written before the limit is set, so that it applies to the extraction alone.
  testsupport::writeZip(home.path() / "a.zip", entries);
  writeBytes(home.path() / "large.bin.gz", testsupport::gzipBytes(large));
  ::signal(SIGXFSZ, SIG_IGN);
  // With SIGXFSZ ignored, a write past the limit fails with an error; by default the signal would
  // end the process. Soft and hard limit are both 1 MiB, and they hold for the rest of the
  // process, which is why this runs in a child of its own.
  rlimit limit{1 << 20, 1 << 20};
  // Status 2 tells a limit that could not be set from an extraction that went wrong, which gives
  // 1.
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(2);
  archives::ExtractionProblem problem{};
  bool extracted = kind == FullDiskCase::Gzip
                       ? archives::gunzipFile(home.path() / "large.bin.gz", destination / "large.bin", &problem)
                       : archives::unzipArchive(home.path() / "a.zip", destination, &problem);
  // Failing is not enough: the problem must be reported as missing space and not as a damaged
  // archive.
  bool stopped = !extracted && problem == archives::ExtractionProblem::NoSpace;
  // Small entries may have been finished before the large one hit the limit, so these are allowed
  // to stay. What must be gone is large.bin and any file with the temporary prefix.
  if (kind == FullDiskCase::ZipOfManyEntries) {
    for (const auto& entry : fs::recursive_directory_iterator(destination)) {
      auto name = entry.path().filename().string();
      if (name == "large.bin" || name.starts_with(".tandor-extract")) stopped = false;
    }
  } else {
    // Here the destination must be empty, which also shows that after.txt was not written once the
    // disk was full.
    stopped = stopped && fs::is_empty(destination);
  }
  // _Exit ends the process at once, without destructors or exit handlers, so the status reaches
  // the waiting test unchanged.
  std::_Exit(stopped ? 0 : 1);
}

TEST(ExtractionSpaceTest, AFullDiskEndsTheExtractionAndLeavesNoPartialFile) {
  // This style starts the test program anew for each child, in place of going on in a fork of the
  // running process, which is unreliable when threads are involved. It has to be set before the
  // first EXPECT_EXIT.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(extractOntoAFullDisk(FullDiskCase::Zip), ::testing::ExitedWithCode(0), "") << "zip";
  EXPECT_EXIT(extractOntoAFullDisk(FullDiskCase::ZipOfManyEntries), ::testing::ExitedWithCode(0), "")
      << "zip of many entries";
  EXPECT_EXIT(extractOntoAFullDisk(FullDiskCase::Gzip), ::testing::ExitedWithCode(0), "") << "gzip";
}

// home is declared before the two paths because their initialisers use it, and members are
// initialised in the order of declaration.
class GzipExtractionTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  fs::path source = home.path() / "f.txt.gz";
  fs::path target = home.path() / "f.txt";
};

TEST_F(GzipExtractionTest, InflatesEveryMember) {
  std::string large(3 * 1024 * 1024, '\0');
  // The pattern varies over the 3 MiB, so a block that is lost, repeated or out of order would
  // change the result.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 7919) >> 5);
  // A gzip file may consist of several members, whose contents are joined. The empty last one adds
  // nothing but must still be accepted.
  writeBytes(source,
             testsupport::gzipBytes(large) + testsupport::gzipBytes("second member") + testsupport::gzipBytes(""));
  ASSERT_TRUE(archives::gunzipFile(source, target));
  EXPECT_EQ(readBytes(target), large + "second member");
}

TEST_F(GzipExtractionTest, BadInputFailsAndLeavesTheExistingTargetAndNoPartialFile) {
  // A member ends with 8 bytes of checksum and length. Cutting off 20 bytes removes these and some
  // compressed data too. The second member of 10 bytes is a bare header without any data.
  auto member = testsupport::gzipBytes(std::string(200000, 'z') + "end");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not compressed", "just some text"},
      {"empty", ""},
      {"cut short", member.substr(0, member.size() - 20)},
      {"trailing garbage", member + "garbage"},
      {"a cut second member", member + member.substr(0, 10)},
  };
  // Each input is tried twice: over an existing target, which must keep its bytes, and with no
  // target, where none may appear. The garbage case matters most here, because its first member is
  // complete and inflates without error before the fault is met.
  for (const auto& c : cases) {
    writeBytes(source, c.bytes);
    writeBytes(target, "existing");
    EXPECT_FALSE(archives::gunzipFile(source, target)) << c.what;
    for (const auto& entry : fs::directory_iterator(home.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".tandor-extract")) << c.what;
    }
    EXPECT_EQ(readBytes(target), "existing") << c.what;
    fs::remove(target);
    EXPECT_FALSE(archives::gunzipFile(source, target)) << c.what;
    EXPECT_FALSE(fs::exists(target)) << c.what;
  }
}

// Rar tests that need a destination but do not fit the shared suite, such as listing and volume
// sets.
class RarTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  fs::path destination = home.path() / "out";
  void SetUp() override { fs::create_directories(destination); }
};

TEST_F(RarTest, ListsEntriesAndAnswersNothingForAMissingArchive) {
  auto archive = home.path() / "l.rar";
  testsupport::writeStoredRar(archive, {{"dir", "", true}, {"dir/a.txt", "alpha"}, {"b ü.txt", "beta"}});
  // Names come in the order of the archive, with the folder listed without a trailing slash.
  EXPECT_EQ(Unrar::unrarListFiles(archive.string()), (std::vector<std::string>{"dir", "dir/a.txt", "b ü.txt"}));
  // nullopt says that the archive could not be read, which differs from an empty list.
  EXPECT_EQ(Unrar::unrarListFiles((home.path() / "missing.rar").string()), std::nullopt);
}

TEST_F(RarTest, AnArchiveWithoutEntriesFails) {
  auto archive = home.path() / "empty.rar";
  // The archive is well formed but has nothing in it; extraction still counts this as a failure.
  testsupport::writeStoredRar(archive, {});
  EXPECT_FALSE(Unrar::unRARDestPath(archive.string(), destination.string()));
}

TEST_F(RarTest, VolumeSetIsReadAcrossItsPartsAndFailsWithAPartMissing) {
  std::string big(70000, 'v');
  // The letters a to z repeat, so parts joined in the wrong order or with a gap would not give the
  // same bytes.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>('a' + i % 26);
  // The data is stored uncompressed: 70000 + 6 + 70000 bytes in parts of 30000 make five parts.
  // first.txt runs into the third part, which also holds second.txt and the start of third.txt.
  auto parts = testsupport::writeStoredRarVolumes(
      home.path() / "set.part1.rar", {{"first.txt", big}, {"second.txt", "second"}, {"third.txt", big}}, 30000);
  ASSERT_EQ(parts.size(), 5u);
  // Any part of the set may be the one tapped.
  EXPECT_TRUE(Unrar::unRARDestPath(parts[2].string(), destination.string()));
  // The extraction was started from the third part, so first.txt can be whole only if the reader
  // went back to the first part.
  EXPECT_EQ(folderContents(destination), (Contents{{"first.txt", big}, {"second.txt", "second"}, {"third.txt", big}}));

  fs::remove_all(destination);
  fs::create_directories(destination);
  // This is the fourth part. The first two files end before it, while third.txt continues into it.
  fs::remove(parts[3]);
  EXPECT_FALSE(Unrar::unRARDestPath(parts[0].string(), destination.string()));
  // The files that were complete before the gap stay, and the one cut by it leaves nothing behind.
  EXPECT_EQ(folderContents(destination), (Contents{{"first.txt", big}, {"second.txt", "second"}}));
}

}  // namespace
}  // namespace tandor
