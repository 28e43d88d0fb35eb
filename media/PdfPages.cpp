/*
 * Opens a PDF with poppler and renders its pages one by one onto Cairo surfaces, which are turned
 * into PNG strings. drawPdfPages holds the document and runs the loop, while drawPage scales and
 * paints a single page. A page that fails ends the loop but keeps the pictures before it.
 */
#include "media/PdfPages.h"

#include <cairo.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "media/PngPictures.h"

namespace tandor {

namespace {

// Gives back the one reference the pointer holds, so early returns do not leak the document or a
// page.
template <typename T>
struct GObjectRelease {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPointer = std::unique_ptr<T, GObjectRelease<T>>;

std::optional<std::string> drawPage(PopplerPage* page, int width) {
  double pageWidth = 0, pageHeight = 0;
  poppler_page_get_size(page, &pageWidth, &pageHeight);
  // Written as a negated comparison so that NaN is turned away along with zero and negative sizes.
  if (!(pageWidth > 0) || !(pageHeight > 0)) return std::nullopt;
  double scale = width / pageWidth;
  // Limits the area while keeping the proportions. A page of 100 by 1,000,000 at width 1000 would
  // have scale 10; the limit lowers it to 0.4096, giving 41 by 409,600 pixels.
  scale = std::min(scale, std::sqrt(static_cast<double>(kMostPdfPagePixels) / (pageWidth * pageHeight)));
  const int pixelsWide = std::max(1, static_cast<int>(std::lround(pageWidth * scale)));
  const int pixelsHigh = std::max(1, static_cast<int>(std::lround(pageHeight * scale)));
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelsWide, pixelsHigh), cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), cairo_destroy);
  // A new surface is black and a page need not paint its own background, so the paper is painted
  // first.
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  cairo_scale(cr.get(), scale, scale);
  poppler_page_render(page, cr.get());
  // The context is released before the surface is read, so that drawing is finished.
  cr.reset();
  return pngOfSurface(surface.get());
}

}  // namespace

std::optional<PdfPagePictures> drawPdfPages(const std::string& path, int width, int mostPages,
                                            const std::function<bool()>& goOn) {
  GError* error = nullptr;
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return std::nullopt;
  }
  GObjectPointer<PopplerDocument> document(poppler_document_new_from_file(uri, nullptr, &error));
  g_free(uri);
  g_clear_error(&error);
  if (!document) return std::nullopt;
  PdfPagePictures pictures;
  pictures.pageCount = poppler_document_get_n_pages(document.get());
  // goOn is asked before each page; false before the first one leaves no pictures, and the result
  // is nullopt.
  for (int i = 0; i < std::min(pictures.pageCount, mostPages) && goOn(); ++i) {
    GObjectPointer<PopplerPage> page(poppler_document_get_page(document.get(), i));
    if (!page) break;
    std::optional<std::string> png = drawPage(page.get(), width);
    if (!png) break;
    pictures.pngs.push_back(std::move(*png));
  }
  if (pictures.pngs.empty()) return std::nullopt;
  return pictures;
}

}  // namespace tandor
