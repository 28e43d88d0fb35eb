#pragma once
// A PDF made at test time with Cairo: pages of 600 x 800 points, each red (230, 13, 13) on its
// left half and blue (26, 38, 217) on its right half.
#include <cairo-pdf.h>

#include <filesystem>

namespace testsupport {

inline void writeTwoColourPdf(const std::filesystem::path& path, int pages) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 600, 800);
  cairo_t* cr = cairo_create(surface);
  for (int i = 0; i < pages; ++i) {
    cairo_set_source_rgb(cr, 0.9, 0.05, 0.05);
    cairo_rectangle(cr, 0, 0, 300, 800);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.15, 0.85);
    cairo_rectangle(cr, 300, 0, 300, 800);
    cairo_fill(cr);
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

}  // namespace testsupport
