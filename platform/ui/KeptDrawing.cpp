/*
 * Draws a view once into an image surface and paints that surface again while its placement stays
 * the same. put compares the placement wanted with the one last drawn, redraws on a difference,
 * and then composes the pixels one to one.
 */
#include "platform/ui/KeptDrawing.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace platform {

KeptDrawing::~KeptDrawing() {
  if (surface_) cairo_surface_destroy(surface_);
}

void KeptDrawing::put(Canvas& canvas, Rect area, double margin, const std::string& shown,
                      const std::function<void(Canvas&)>& draw) {
  cairo_t* cr = canvas.context();
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  if (matrix.xy != 0 || matrix.yx != 0 || matrix.xx <= 0 || matrix.yy <= 0) {
    draw(canvas);
    return;
  }
  // The area with its margin on the canvas's pixels, out to whole pixels.
  const double left = matrix.x0 + matrix.xx * (area.minX() - margin);
  const double top = matrix.y0 + matrix.yy * (area.minY() - margin);
  const double right = matrix.x0 + matrix.xx * (area.maxX() + margin);
  const double bottom = matrix.y0 + matrix.yy * (area.maxY() + margin);
  const double x = std::floor(left), y = std::floor(top);
  // Only the offset from the whole pixel is compared, so a shift by whole pixels reuses the
  // surface: with left at 14.5 and x0 at 10.5 the offset is 10.5 - 14 = -3.5, and one pixel
  // further 11.5 - 15 gives the same.
  const Placement placement{shown, area, matrix.xx, matrix.yy, matrix.x0 - x, matrix.y0 - y};
  if (!surface_ || !(placement == placement_)) {
    if (surface_) cairo_surface_destroy(surface_);
    const int width = std::max(1, static_cast<int>(std::ceil(right) - x));
    const int height = std::max(1, static_cast<int>(std::ceil(bottom) - y));
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* own = cairo_create(surface_);
    // The canvas's own mapping, moved by whole pixels: (x, y) is this surface's first pixel.
    cairo_matrix_t moved = matrix;
    moved.x0 -= x;
    moved.y0 -= y;
    cairo_set_matrix(own, &moved);
    {
      Canvas keptCanvas(own);
      draw(keptCanvas);
    }
    cairo_destroy(own);
    cairo_surface_flush(surface_);
    placement_ = placement;
  }
  cairo_save(cr);
  // The surface is already in device pixels; the canvas's scale must not apply again.
  cairo_identity_matrix(cr);
  cairo_set_source_surface(cr, surface_, x, y);
  cairo_paint(cr);
  cairo_restore(cr);
}

}  // namespace platform
