// What a shown web view prints, read back from the PDF it makes: a picture shown on its own comes
// out on white paper (the engine shows it on a dark backdrop), a page with its own background keeps that background.
#include <cairo.h>
#include <poppler.h>

#include <memory>

#include "platform/services/PrintDocument.h"
#include "tests/platform/web/WebViewFixture.h"

namespace webtests {
namespace {

using testsupport::TestHttpResponse;

// An opaque orange PNG, 1 x 1 pixel.
const std::string kOrangePixel(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02"
    "\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xd0\xa0\x00\x00\x03\xf4"
    "\x01\x91\xd3\xd4\xef\x64\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
    69);

struct Rgb {
  int red = 0, green = 0, blue = 0;
};

// The colour of the first page an inch and a half from its top left corner, inside the printed
// area, the page drawn over white paper.
std::optional<Rgb> colourInsideFirstPage(const platform::Data& pdf) {
  GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
  PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, nullptr);
  g_bytes_unref(bytes);
  if (!document) return std::nullopt;
  std::optional<Rgb> inside;
  if (PopplerPage* page = poppler_document_get_page(document, 0)) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 120, 120);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render_for_printing(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto pixel = *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface) +
                                                    108 * cairo_image_surface_get_stride(surface) + 108 * 4);
    inside = Rgb{static_cast<int>((pixel >> 16) & 0xff), static_cast<int>((pixel >> 8) & 0xff),
                 static_cast<int>(pixel & 0xff)};
    cairo_surface_destroy(surface);
    g_object_unref(page);
  }
  g_object_unref(document);
  return inside;
}

TEST_F(WebViewTest, APictureIsPrintedOnWhiteAndAPageWithItsBackground) {
  testsupport::TestHttpServer site(sitePaths({
      {"/picture.png", TestHttpResponse{200, {{"Content-Type", "image/png"}}, kOrangePixel}},
      {"/page", html("<html><body style='background:#1010c0'>text</body></html>")},
  }));
  ASSERT_TRUE(waitForEngine());
  struct Case {
    const char* path;
    Rgb inside;
  };
  for (const Case& c : {Case{"/picture.png", {255, 255, 255}}, Case{"/page", {16, 16, 192}}}) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(loadAndWait(site.url(c.path)));
    platform::PrintJob job;
    job.renderedView = view;
    auto printed = platform::printDocumentOf(job);
    ASSERT_TRUE(printed && printed->pdf);
    auto inside = colourInsideFirstPage(printed->bytes);
    ASSERT_TRUE(inside) << "no readable PDF";
    EXPECT_NEAR(inside->red, c.inside.red, 8);
    EXPECT_NEAR(inside->green, c.inside.green, 8);
    EXPECT_NEAR(inside->blue, c.inside.blue, 8);
  }
}

}  // namespace
}  // namespace webtests
