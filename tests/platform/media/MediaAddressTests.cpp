/*
 * Pins how an address becomes a file path on this machine, with an empty string when it names
 * none, and what is handed on as media input: the decoded path for a file address, the address
 * unchanged otherwise.
 */
#include <gtest/gtest.h>

#include "platform/media/MediaAddress.h"

namespace {

TEST(MediaAddressTest, LocalPathOfAnAddressIsItsFileOnThisMachineOnly) {
  // The scheme and localhost match in either case, and the query and fragment are dropped before
  // the path is decoded. One bad escape, as in %zz, empties the whole result.
  const struct {
    const char* address;
    const char* path;
  } cases[] = {
      {"/music/a b.mp3", "/music/a b.mp3"},
      {"file:///music/a%20b%5B1%5D.mp3", "/music/a b[1].mp3"},
      {"file://localhost/music/a.mp3", "/music/a.mp3"},
      {"FILE://LocalHost/music/a.mp3", "/music/a.mp3"},
      {"file:///music/a.mp3?start=3#top", "/music/a.mp3"},
      {"file:///music/%C3%A9t%C3%A9.mp4", "/music/\xC3\xA9t\xC3\xA9.mp4"},
      // Another machine's file, or no path at all.
      {"file://relative/x.mp4", ""},
      {"file://%2Fetc/passwd", ""},
      {"file://", ""},
      {"file:///music/%zz.mp3", ""},
      {"http://example.org/a.mp3", ""},
      {"music/a.mp3", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(platform::localPathOf(c.address), c.path);
  }
}

TEST(MediaAddressTest, TheMediaLibraryGetsAFilesPathAndAnyOtherAddressAsItIs) {
  EXPECT_EQ(platform::mediaInputOf("file:///music/a%20b.mp3"), "/music/a b.mp3");
  EXPECT_EQ(platform::mediaInputOf("https://example.org/a.mp3"), "https://example.org/a.mp3");
  EXPECT_EQ(platform::mediaInputOf("/music/a.mp3"), "/music/a.mp3");
}

}  // namespace
