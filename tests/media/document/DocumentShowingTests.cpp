// A document in the player's real web view (the web engine runs once for this program).
#include <gtest/gtest.h>

#include "common/CommonUtils.h"
#include "platform/foundation/Files.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/media/PlayerFixture.h"

namespace tandor::playertest {
namespace {

class DocumentShowingTest : public PlayerFixture {
 protected:
  // The document (not the blank page before it) has loaded.
  bool documentShown() {
    platform::WebView& web = *viewer->webviewer();
    return !web.isLoading() && web.request().url.starts_with("file://") && viewer->movieWaitIndicator()->isHidden();
  }
};

TEST_F(DocumentShowingTest, ADocumentShowsInTheWebViewAndItsPreviewIsWrittenOnce) {
  makeViewer();
  fs::path page = file("note one.html");
  mediatest::writeText(page, "<html><body style='margin:0;background:#e01010'><h1>Note</h1></body></html>");
  const std::string preview = CommonUtils::previewFilename(page.string());

  viewer->playFile(page.string());
  EXPECT_EQ(viewer->movieFilePlayLabel()->text(), "Showing note one.html");
  EXPECT_EQ(viewer->playbackControls()->alpha(), 0);
  EXPECT_FALSE(viewer->playbackControls()->isUserInteractionEnabled());
  EXPECT_FALSE(viewer->playerController());
  ASSERT_TRUE(runUntil([&] { return documentShown(); }));
  EXPECT_FALSE(viewer->webviewer()->isHidden());
  // Written from the page's painted picture on a thread of its own, never waiting for the web
  // engine on the main thread.
  ASSERT_TRUE(runUntil([&] { return fs::exists(preview); }));
  std::optional<platform::Data> bytes;
  ASSERT_TRUE(runUntil([&] { return (bytes = platform::readFile(preview)) && !platform::decodeImage(*bytes).isEmpty(); }));
  ASSERT_TRUE(bytes) << "no preview";
  platform::RGBAImage picture = platform::decodeImage(*bytes);
  ASSERT_FALSE(picture.isEmpty());
  const std::uint8_t* corner = picture.pixels.data() + (picture.width * (picture.height - 5) + 5) * 4;
  EXPECT_GT(corner[0], 150);
  EXPECT_LT(corner[1], 90);

  // Shown again, the document keeps the preview it has.
  platform::writeFileAtomically(preview, std::string_view("kept"));
  viewer->playFile(page.string());
  ASSERT_TRUE(runUntil([&] { return documentShown(); }));
  EXPECT_EQ(platform::readFile(preview), platform::Data({'k', 'e', 'p', 't'}));
}

}  // namespace
}  // namespace tandor::playertest
