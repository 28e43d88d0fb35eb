// The start-up sweep of extraction temporaries: those of a process that is gone are removed in
// every folder below, those of a living process (this one, or another) and the person's files stay.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/archives/ExtractionLeftovers.h"
#include "tests/support/ArchiveFixtures.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

namespace fs = std::filesystem;

TEST(ExtractionLeftoversTest, OnlyTheTemporariesOfProcessesThatAreGoneAreRemoved) {
  testsupport::TempHome home;
  auto deep = home.path() / "Documents" / "a" / "b";
  fs::create_directories(deep);
  const std::string gone = ".tandor-extract-" + std::to_string(testsupport::processIdOfNone()) + "-7";
  const std::string own = ".tandor-extract-" + std::to_string(::getpid()) + "-1";
  const std::string living = ".tandor-extract-" + std::to_string(::getppid()) + "-1";
  for (const auto& name : {gone, own, living, std::string(".tandor-extract-x-1"), std::string("notes.txt")}) {
    testsupport::writeBytes(deep / name, "bytes");
  }
  testsupport::writeBytes(home.path() / "Documents" / gone, "bytes");
  archives::removeAbandonedExtractionFiles(home.path() / "Documents");
  EXPECT_EQ(testsupport::folderContents(home.path() / "Documents"),
            (std::map<std::string, std::string>{{"a", "/"},
                                                {"a/b", "/"},
                                                {"a/b/" + own, "bytes"},
                                                {"a/b/" + living, "bytes"},
                                                {"a/b/.tandor-extract-x-1", "bytes"},
                                                {"a/b/notes.txt", "bytes"}}));
}

}  // namespace
}  // namespace tandor
