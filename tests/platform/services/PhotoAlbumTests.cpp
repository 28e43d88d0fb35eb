/*
 * Saves one bundled PNG twice, then offers three kinds of bytes that are no whole picture, and
 * counts the album at the end to see that only the two good saves left anything.
 */
#include <gtest/gtest.h>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/services/PhotoAlbum.h"
#include "tests/support/TempHome.h"

namespace {

using namespace platform;

TEST(PhotoAlbum, KeepsOnlyBytesThatArePictures) {
  testsupport::TempHome home;
  auto png = readFile(AppFolders::resourcePath("circle", "png"));
  ASSERT_TRUE(png);
  auto first = PhotoAlbum::writeImageToSavedPhotosAlbum(*png);
  auto second = PhotoAlbum::writeImageToSavedPhotosAlbum(*png);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  EXPECT_EQ(readFile(*first), png);

  // Half a PNG still begins with the right signature, so looking at the first bytes alone would
  // accept it.
  Data truncated(png->begin(), png->begin() + static_cast<long>(png->size() / 2));
  std::string html = "<html>not found</html>";
  for (const Data& bad : {truncated, Data(html.begin(), html.end()), Data()}) {
    EXPECT_FALSE(PhotoAlbum::writeImageToSavedPhotosAlbum(bad));
  }
  EXPECT_EQ(PhotoAlbum::savedPhotos().size(), 2u);
}

}  // namespace
