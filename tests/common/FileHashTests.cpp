/*
 * Checks the text that identifies a file by its contents: the base64 MD5 digest followed directly
 * by the size in decimal. The fixture writes small files into a temporary home and hands their
 * paths to the hash helper, while the size text is tested alone with sizes too large to write.
 */
#include <gtest/gtest.h>

#include "common/CommonUtils.h"
#include "common/FileHash.h"
#include "platform/foundation/Files.h"
#include "tests/support/TempHome.h"

using namespace tandor;

class FileHashTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const platform::Data& bytes) {
    auto path = home.path() / name;
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(platform::writeFileAtomically(path, bytes));
    return path;
  }
  testsupport::TempHome home;
};

TEST_F(FileHashTest, DigestOfTheContentsFollowedByTheSize) {
  EXPECT_EQ(CommonUtils::MD5HashFileWithFileSize(write("hello.txt", {'h', 'e', 'l', 'l', 'o'})),
            "XUFAKrxLKna5cZ2REBfFkg==5");
  // Longer than one 1024-byte piece, and not a multiple of it.
  platform::Data pattern(3000);
  // 1024 is no multiple of 251, so the pieces differ and a repeated or swapped one changes the
  // digest.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i % 251);
  EXPECT_EQ(CommonUtils::MD5HashFileWithFileSize(write("pattern.bin", pattern)), "ohZQPLhtAaI+ceBH1MzwAQ==3000");
}

TEST_F(FileHashTest, EmptyMissingOrUnreadableFilesGiveTheEmptyText) {
  EXPECT_EQ(CommonUtils::MD5HashFileWithFileSize(write("empty", {})), "");
  EXPECT_EQ(CommonUtils::MD5HashFileWithFileSize(home.path() / "missing"), "");
  // The path of a directory exists but cannot be read as a file.
  EXPECT_EQ(CommonUtils::MD5HashFileWithFileSize(home.path()), "");
}

TEST(FileSizeTextTest, OnlyASizeOfZeroIsEmptyAndTheTextKeepsTheLow32Bits) {
  const std::pair<std::uintmax_t, std::optional<std::string>> cases[] = {
      {0, std::nullopt},           {5, "5"},           {0x7FFFFFFF, "2147483647"},
      {0x80000000, "-2147483648"}, {0x100000000, "0"},  // 4 GiB: not empty
      {0x100000005, "5"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(fileSizeText(size), text) << size;
}
