/*
 * Checks how a local file's token names, stores and restores its file. A file below Documents goes
 * by its relative path, one elsewhere by its whole path. The stored text joins a type word, a
 * fingerprint of the content and that path with semicolons, and reading it back must give the same
 * path.
 */
#include "files/tokens/LocalFileToken.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ArchiveFixtures.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;

class LocalFileTokenTest : public ::testing::Test {
 protected:
  testsupport::TempHome home;
  fs::path documents = home.path() / "Documents";
};

TEST_F(LocalFileTokenTest, AnswersThePathRelativeToDocuments) {
  auto token = LocalFileToken::initWithFilePath((documents / "a" / "b.mp3").string());
  EXPECT_EQ(token->getURL(), "a/b.mp3");
  EXPECT_EQ(token->getFileId(), "a/b.mp3");
  EXPECT_EQ(token->getDescriptiveName(), "b.mp3");
  EXPECT_TRUE(token->isLocal());
  EXPECT_TRUE(token->canEdit());
}

TEST_F(LocalFileTokenTest, KeepsAPathOutsideDocumentsWhole) {
  // The second folder's name merely begins with "Documents": comparing bare text prefixes would
  // take it for the real one and leave "x/c.mp3".
  for (const std::string& outside : {std::string("/tmp/elsewhere/c.mp3"), home.path().string() + "/Documentsx/c.mp3"}) {
    auto token = LocalFileToken::initWithFilePath(outside);
    EXPECT_EQ(token->getURL(), outside);
    EXPECT_EQ(token->getDescriptiveName(), "c.mp3");
  }
}

TEST_F(LocalFileTokenTest, SerializesWithTheFileFingerprint) {
  fs::create_directories(documents / "a");
  testsupport::writeBytes(documents / "a" / "b.mp3", "abc");
  testsupport::writeBytes(documents / "empty;odd.txt", "");
  // MD5("abc") is 900150983cd24fb0d6963f7d28e17f72.
  EXPECT_EQ(LocalFileToken::initWithFilePath((documents / "a" / "b.mp3").string())->getSerializedToken(),
            "localfile;kAFQmDzST7DWlj99KOF/cg==3;a/b.mp3");
  // An empty file leaves the fingerprint field empty, but both separators stay, so the path still
  // starts after the second one.
  auto empty = LocalFileToken::initWithFilePath((documents / "empty;odd.txt").string());
  EXPECT_EQ(empty->getSerializedToken(), "localfile;;empty;odd.txt");

  // The path is the rest after the fingerprint, ";" and all.
  auto back = LocalFileToken::initWithSerializedToken(empty->getSerializedToken());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->getURL(), "empty;odd.txt");
  EXPECT_FALSE(LocalFileToken::initWithSerializedToken("box;123"));
  // With a single separator there is no path field, so no token comes back.
  EXPECT_FALSE(LocalFileToken::initWithSerializedToken("localfile;nopath"));
}

}  // namespace
}  // namespace tandor
