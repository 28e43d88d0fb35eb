#include <cairo.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>

#include "media/PdfPages.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ImageDecoding.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TwoColourPdf.h"

namespace tandor {
namespace {

// One frame of a window as the main thread draws it: a context of its own on the window's
// surface, nested states and clips, filled areas and a title.
void drawFrame(cairo_surface_t* screen) {
  cairo_t* cr = cairo_create(screen);
  {
    platform::Canvas canvas(cr);
    for (int i = 0; i < 4; ++i) {
      canvas.save();
      canvas.translate(10 * i, 10 * i);
      canvas.clipTo(platform::Rect(0, 0, 120, 40));
      canvas.fillRoundedRect(platform::Rect(2, 2, 116, 36), 6, platform::Color::white());
      canvas.drawText("Open", platform::Rect(10, 10, 100, 20), platform::TextStyle{});
      canvas.restore();
    }
  }
  cairo_destroy(cr);
}

// Each of red, green and blue within 2 of `rgb` (the PDF's colours, rounded either way), opaque.
bool closeTo(std::uint32_t rgba, std::uint32_t rgb) {
  for (int shift : {24, 16, 8}) {
    if (std::abs(static_cast<int>((rgba >> shift) & 0xFF) - static_cast<int>((rgb >> (shift - 8)) & 0xFF)) > 2) {
      return false;
    }
  }
  return (rgba & 0xFF) == 0xFF;
}

// The document worker draws a PDF's pages while the window goes on drawing its views: both use
// Cairo at once, each with objects of its own, and the worker hands over finished PNG bytes.
TEST(PdfPagesTest, PagesDrawnOnAWorkerWhileTheWindowDrawsComeOutWhole) {
  testsupport::TempHome home;
  const auto pdf = home.path() / "two colours.pdf";
  testsupport::writeTwoColourPdf(pdf, 3);

  // Shared with the worker, which outlives the test if it is still drawing at the deadline.
  struct Drawing {
    std::optional<PdfPagePictures> pages;
    std::atomic<bool> done{false};
  };
  auto drawing = std::make_shared<Drawing>();
  std::thread worker([drawing, path = pdf.string()] {
    drawing->pages = drawPdfPages(path, 300, 3, [] { return true; });
    drawing->done = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + testsupport::kPatience * testsupport::kSlowdown;
  cairo_surface_t* screen = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
  do drawFrame(screen);
  while (!drawing->done && std::chrono::steady_clock::now() < giveUp);
  cairo_surface_destroy(screen);
  if (!drawing->done) {
    worker.detach();
    FAIL() << "the pages were not drawn";
  }
  worker.join();
  const std::optional<PdfPagePictures>& pages = drawing->pages;

  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->pageCount, 3);
  ASSERT_EQ(pages->pngs.size(), 3u);
  for (const std::string& png : pages->pngs) {
    const platform::RGBAImage picture = platform::decodeImage(platform::Data(png.begin(), png.end()));
    ASSERT_EQ(picture.width, 300);
    ASSERT_EQ(picture.height, 400);
    // Red on the left half, blue on the right, as the file has it.
    EXPECT_TRUE(closeTo(picture.pixel(75, 200), 0xE60D0D)) << std::hex << picture.pixel(75, 200);
    EXPECT_TRUE(closeTo(picture.pixel(225, 200), 0x1A26D9)) << std::hex << picture.pixel(225, 200);
  }
}

}  // namespace
}  // namespace tandor
