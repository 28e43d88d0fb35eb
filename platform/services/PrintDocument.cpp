/*
 * Turns a print job into the bytes to print: a ready printing item wins and is passed on unchanged
 * with the flag false, otherwise the rendered view becomes a PDF.
 */
#include "platform/services/PrintDocument.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/web/WebView.h"

namespace platform {
namespace {
// `view` drawn as it shows, on one PDF page of its size.
Data pdfOfView(const View& view) {
  Data bytes;
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<Data*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  };
  Rect f = view.frame();
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &bytes, f.width(), f.height());
  cairo_t* cr = cairo_create(surface);
  {
    Canvas canvas(cr);
    // Moves the frame's origin to the page corner: a view at (20, 30) is shifted by (-20, -30).
    canvas.translate(-f.minX(), -f.minY());
    drawViewTree(view, canvas);
  }
  cairo_destroy(cr);
  // Finishing writes the rest of the PDF through append, so bytes is complete and the status final
  // only after this call.
  cairo_surface_finish(surface);
  bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok ? bytes : Data();
}
}  // namespace

std::optional<PrintDocument> printDocumentOf(const PrintJob& job) {
  if (job.printingItem) return PrintDocument{*job.printingItem, false};
  if (!job.renderedView) return std::nullopt;
  auto* page = dynamic_cast<WebView*>(job.renderedView.get());
  Data bytes = page ? page->printToPDF() : pdfOfView(*job.renderedView);
  // pdfOfView reports a cairo failure as empty bytes, which become nullopt here.
  if (bytes.empty()) return std::nullopt;
  return PrintDocument{std::move(bytes), true};
}

}  // namespace platform
