// A document in the player's real web view (the web engine runs once for this program).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>

#include "common/CommonUtils.h"
#include "platform/foundation/Files.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/media/PlayerFixture.h"
#include "tests/support/TwoColourPdf.h"

namespace tandor::playertest {
namespace {

// Channels run from 0 to 255; int lets the differences taken in near() go below zero.
struct Colour {
  int r, g, b;
};

// Within `slack` of each channel.
::testing::AssertionResult near(std::uint32_t rgba, Colour c, int slack = 60) {
  // The pixel holds red in its top byte and alpha in its lowest, which is not compared: 0xE01010FF
  // gives 224, 16, 16.
  const int r = static_cast<int>(rgba >> 24), g = static_cast<int>((rgba >> 16) & 0xFF),
            b = static_cast<int>((rgba >> 8) & 0xFF);
  if (std::abs(r - c.r) <= slack && std::abs(g - c.g) <= slack && std::abs(b - c.b) <= slack) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pixel " << r << "," << g << "," << b << " is not " << c.r << "," << c.g
                                       << "," << c.b;
}

// Adds to the player fixture the waits for a loaded page, its painted picture and its preview
// file, and builds a PNG too large to be shown. Loading and preview writing finish some time after
// playFile returns, so tests go through these waits before they look at pixels.
class DocumentShowingTest : public PlayerFixture {
 protected:
  // The document (not the blank page before it) has loaded and is shown.
  bool documentShown() {
    // All three are needed: a finished load may still be hidden, and the wait indicator goes away
    // when the screen itself is done.
    platform::WebView& web = *viewer->webviewer();
    return !web.isLoading() && !web.isHidden() && viewer->movieWaitIndicator()->isHidden();
  }
  // The web view's picture, once it shows the document loaded.
  const platform::RGBAImage* documentPicture() {
    // Being loaded is not enough, as the view can still hold the picture of the document before.
    // Gives null when the wait runs out, so callers assert on the pointer before using it.
    if (!runUntil([&] { return documentShown() && viewer->webviewer()->pagePictureIsOfCurrentDocument(); })) {
      return nullptr;
    }
    // Points at the web view's own picture rather than a copy, so tests fetch it again after
    // opening another document.
    return &viewer->webviewer()->pagePicture();
  }
  platform::RGBAImage previewOf(const fs::path& document) {
    const std::string preview = CommonUtils::previewFilename(document.string());
    platform::RGBAImage picture;
    // A file that is missing or does not decode yet is tried again on the next look. The wait's
    // result is not needed: if time runs out the picture is still empty, which callers check.
    runUntil([&] {
      auto bytes = platform::readFile(preview);
      if (bytes) picture = platform::decodeImage(*bytes);
      return !picture.isEmpty();
    });
    return picture;
  }
  static std::uint32_t centre(const platform::RGBAImage& picture) {
    return picture.pixel(picture.width / 2, picture.height / 2);
  }
  // A valid one-bit grey PNG of `side` x `side` pixels, all black.
  fs::path hugePng(const std::string& name, std::uint32_t side) {
    // Appends one PNG chunk: big-endian length, type, data, CRC. The length counts the data alone,
    // while the CRC covers type and data together.
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
      auto be = [&out](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
      };
      be(static_cast<std::uint32_t>(data.size()));
      std::string typed = std::string(type) + data;
      out += typed;
      be(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
    };
    std::string header;
    for (std::uint32_t v : {side, side}) {
      for (int shift = 24; shift >= 0; shift -= 8) header += static_cast<char>((v >> shift) & 0xFF);
    }
    // The explicit length of 5 matters, since a plain C string would end at the first zero byte.
    // With width and height this makes the 13 bytes of an IHDR.
    header += std::string("\x01\x00\x00\x00\x00", 5);  // depth 1, grey, deflate, no filter, no interlace
    // A filter byte, then eight pixels to a byte, rounded up. For a side of 20000 that is 1 + 2500
    // = 2501 bytes a row, about 50 MB in all; zero bytes mean no filter and black pixels, and pack
    // down very small.
    const std::size_t row = 1 + (side + 7) / 8;
    std::string raw(row * side, '\0');
    // Starts as the upper bound that sizes the buffer; compress2 then overwrites it with the true
    // length, to which the data is cut below.
    uLongf packed = compressBound(raw.size());
    std::string data(packed, '\0');
    compress2(reinterpret_cast<Bytef*>(data.data()), &packed, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
              9);
    data.resize(packed);
    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", data);
    chunk(png, "IEND", "");
    fs::path path = file(name);
    mediatest::writeText(path, png);
    return path;
  }
};

TEST_F(DocumentShowingTest, DocumentsShownOneAfterAnotherEachGetAPreviewOfThemselves) {
  makeViewer();
  // Red, white and blue pages follow one another, so a preview taken from the wrong document shows
  // in its colour.
  fs::path picture = file("red.bmp");
  ASSERT_TRUE(encode("-f lavfi -i color=c=0xE01010:s=1600x1200 -frames:v 1", picture));
  fs::path note = file("note.txt");
  mediatest::writeText(note, "a few plain words\n");
  fs::path page = file("blue.html");
  mediatest::writeText(page, "<html><body style='margin:0;background:#1020e0'></body></html>");
  // Each loads while the web view still holds the picture of the one before; the next is opened
  // once it has its preview.
  for (const fs::path& document : {picture, note, page}) {
    SCOPED_TRACE(document.filename().string());
    viewer->playFile(document.string());
    // Waits for this document's own picture; the preview file is awaited separately because it is
    // written later.
    ASSERT_TRUE(documentPicture());
    ASSERT_TRUE(runUntil([&] { return fs::exists(CommonUtils::previewFilename(document.string())); }));
  }
  struct Expected {
    fs::path document;
    Colour colour;
    int slack;
  };
  // Read after all three have been shown, so a preview overwritten by a later document would be
  // caught as well. The centre of the note's page is bare paper, hence the tighter slack: a
  // leftover red of 224, 16, 16 misses white by 239 in green.
  for (const Expected& e :
       {Expected{picture, {224, 16, 16}, 60}, Expected{note, {255, 255, 255}, 30}, Expected{page, {16, 32, 224}, 60}}) {
    SCOPED_TRACE(e.document.filename().string());
    platform::RGBAImage preview = previewOf(e.document);
    ASSERT_FALSE(preview.isEmpty()) << "no preview";
    EXPECT_TRUE(near(centre(preview), e.colour, e.slack));
  }
}

TEST_F(DocumentShowingTest, PdfPagesTiffPicturesAndTextAreShownAsThemselves) {
  makeViewer();
  testsupport::writeTwoColourPdf(file("two pages.pdf"), 2);
  viewer->playFile(file("two pages.pdf").string());
  EXPECT_EQ(viewer->movieFilePlayLabel()->text(), "Showing two pages.pdf");
  const platform::RGBAImage* shown = documentPicture();
  ASSERT_TRUE(shown);
  // The first page fills the view's width, from its top, below the title bar.
  EXPECT_TRUE(near(shown->pixel(shown->width / 4, 20), {230, 13, 13}));
  // The page is red on its left half and blue on its right, so samples at a quarter and three
  // quarters of the width show that it spans the view.
  EXPECT_TRUE(near(shown->pixel(shown->width * 3 / 4, 20), {26, 38, 217}));
  EXPECT_GE(viewer->webviewer()->frame().minY(), viewer->playlistControl()->frame().maxY());
  // The pages reach the web view as images, one for each of the two pages.
  EXPECT_EQ(viewer->webviewer()->stringByEvaluatingJavaScriptFromString("String(document.images.length)"), "2");
  platform::RGBAImage preview = previewOf(file("two pages.pdf"));
  ASSERT_FALSE(preview.isEmpty());
  EXPECT_TRUE(near(preview.pixel(preview.width / 4, 20), {230, 13, 13}));

  fs::path tiff = file("green.tiff");
  ASSERT_TRUE(encode("-f lavfi -i color=c=0x20C040:s=300x200 -frames:v 1", tiff));
  viewer->playFile(tiff.string());
  // Fetched anew: the earlier pointer was for the PDF's picture.
  shown = documentPicture();
  ASSERT_TRUE(shown);
  EXPECT_TRUE(near(shown->pixel(shown->width / 2, 20), {32, 192, 64}));

  struct TextCase {
    const char* name;
    std::string content;
    std::vector<std::string> shows;
    std::string hidden;
  };
  const TextCase texts[] = {
      {"table.csv", "name,size\nalpha,1\n", {"name,size", "alpha,1"}, ""},
      {"latin.csv", "caf\xe9,2\n", {"caf\xc3\xa9,2"}, ""},
      {"letter.rtf",
       "{\\rtf1\\ansi{\\fonttbl\\f0\\fswiss Helvetica;}{\\colortbl;\\red255\\green0\\blue0;}"
       "\\f0\\pard Caf\\'e9 au lait\\par {\\b bold} words\\u8212?end\\par}",
       {"Caf\xc3\xa9 au lait",
        "bold words\xe2\x80\x94"
        "end"},
       "Helvetica"},
  };
  for (const TextCase& c : texts) {
    SCOPED_TRACE(c.name);
    mediatest::writeText(file(c.name), c.content);
    viewer->playFile(file(c.name).string());
    ASSERT_TRUE(documentPicture());
    // innerText is what the page renders, so markup is not part of the comparison. Pieces are
    // searched for one at a time, leaving the layout between them free.
    std::string text = viewer->webviewer()->stringByEvaluatingJavaScriptFromString("document.body.innerText");
    for (const std::string& piece : c.shows) EXPECT_NE(text.find(piece), std::string::npos) << text;
    if (!c.hidden.empty()) {
      EXPECT_EQ(text.find(c.hidden), std::string::npos) << text;
    }
  }
}

TEST_F(DocumentShowingTest, ADocumentThatCannotBeShownSaysSoInPlaceOfThePage) {
  makeViewer();
  fs::path page = file("red.html");
  mediatest::writeText(page, "<html><body style='margin:0;background:#e01010'></body></html>");
  fs::path letter = file("letter.docx");
  // Starts with the signature of a zip archive, as a real docx does, but no archive follows.
  mediatest::writeText(letter, "PK\x03\x04 not really a document");
  // A well-formed file whose 20000 x 20000 pixels, 400 million, are what keeps it from being
  // shown.
  fs::path huge = hugePng("huge.png", 20000);
  for (const fs::path& document : {huge, letter}) {
    SCOPED_TRACE(document.filename().string());
    // A good page goes first in each round, so there is something on view that the failing
    // document must take away.
    viewer->playFile(page.string());
    ASSERT_TRUE(documentPicture());
    viewer->playFile(document.string());
    // The refusal arrives after playFile returns, so the label is waited for before its text is
    // read.
    ASSERT_TRUE(runUntil([&] { return !viewer->messageLabel()->isHidden(); }));
    EXPECT_EQ(viewer->messageLabel()->text(), document.filename().string() + " cannot be shown");
    // The page before is not left under this document's title.
    EXPECT_TRUE(viewer->webviewer()->isHidden());
    EXPECT_TRUE(viewer->movieWaitIndicator()->isHidden());
  }
  // A document that was never shown leaves no preview behind.
  EXPECT_FALSE(fs::exists(CommonUtils::previewFilename(letter.string())));
}

TEST_F(DocumentShowingTest, ADocumentShowsInTheWebViewAndItsPreviewIsWrittenOnce) {
  makeViewer();
  fs::path page = file("note one.html");
  mediatest::writeText(page, "<html><body style='margin:0;background:#e01010'><h1>Note</h1></body></html>");
  const std::string preview = CommonUtils::previewFilename(page.string());

  viewer->playFile(page.string());
  EXPECT_EQ(viewer->movieFilePlayLabel()->text(), "Showing note one.html");
  // A document has nothing to play: the controls are transparent and take no touches, and no
  // player is made.
  EXPECT_EQ(viewer->playbackControls()->alpha(), 0);
  EXPECT_FALSE(viewer->playbackControls()->isUserInteractionEnabled());
  EXPECT_FALSE(viewer->playerController());
  ASSERT_TRUE(runUntil([&] { return documentShown(); }));
  EXPECT_FALSE(viewer->webviewer()->isHidden());
  // Written from the page's painted picture on a thread of its own, never waiting for the web
  // engine on the main thread.
  ASSERT_TRUE(runUntil([&] { return fs::exists(preview); }));
  std::optional<platform::Data> bytes;
  // The file existing does not yet mean it decodes, so it is read again until it does. The bytes
  // that passed stay in the outer variable and are the ones examined below.
  ASSERT_TRUE(
      runUntil([&] { return (bytes = platform::readFile(preview)) && !platform::decodeImage(*bytes).isEmpty(); }));
  ASSERT_TRUE(bytes) << "no preview";
  platform::RGBAImage picture = platform::decodeImage(*bytes);
  ASSERT_FALSE(picture.isEmpty());
  // Five pixels in from the left and five rows up from the bottom, at four bytes a pixel: in a 100
  // x 50 picture that is (100 * 45 + 5) * 4 = 18020. It is clear of the heading, so the
  // background's red of 224 and green of 16 are expected.
  const std::uint8_t* corner = picture.pixels.data() + (picture.width * (picture.height - 5) + 5) * 4;
  EXPECT_GT(corner[0], 150);
  EXPECT_LT(corner[1], 90);

  // Shown again, the document keeps the preview it has.
  platform::writeFileAtomically(preview, std::string_view("kept"));
  viewer->playFile(page.string());
  ASSERT_TRUE(runUntil([&] { return documentShown(); }));
  // The marker text is no picture, so a second writing of the preview would replace it and fail
  // the comparison.
  EXPECT_EQ(platform::readFile(preview), platform::Data({'k', 'e', 'p', 't'}));
}

}  // namespace
}  // namespace tandor::playertest
