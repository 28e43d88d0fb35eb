#include "platform/ui/DrawnAlert.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/ui/Canvas.h"

namespace platform {
namespace {
// Room around the box for the smoothing of its edges and for a line of text reaching past its
// frame, in points.
constexpr double kAlertMargin = 8;
}  // namespace

DrawnAlert::DrawnAlert(const std::shared_ptr<const AlertView>& alert, AlertView::Content content, Rect screen,
                       double scale)
    : alert_(alert), content_(std::move(content)), screen_(screen), scale_(scale) {
  const Rect box = alert->layoutInScreen(screen).box;
  x_ = static_cast<int>(std::floor((box.minX() - kAlertMargin) * scale));
  y_ = static_cast<int>(std::floor((box.minY() - kAlertMargin) * scale));
  const int width = static_cast<int>(std::ceil((box.maxX() + kAlertMargin) * scale)) - x_;
  const int height = static_cast<int>(std::ceil((box.maxY() + kAlertMargin) * scale)) - y_;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
  cairo_t* cr = cairo_create(surface_);
  // The screen's pixel (x_, y_) is this surface's first: points land where they land on it.
  cairo_translate(cr, -x_, -y_);
  cairo_scale(cr, scale, scale);
  {
    Canvas canvas(cr);
    alert->draw(canvas, screen);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

DrawnAlert::~DrawnAlert() { cairo_surface_destroy(surface_); }

bool DrawnAlert::shows(const AlertView& alert, const AlertView::Content& content, Rect screen, double scale) const {
  return alert_.lock().get() == &alert && content_ == content && screen_ == screen && scale_ == scale;
}

void DrawnAlert::composeOnto(cairo_t* context) const {
  cairo_save(context);
  cairo_identity_matrix(context);
  cairo_set_source_surface(context, surface_, x_, y_);
  cairo_paint(context);
  cairo_restore(context);
}

}  // namespace platform
