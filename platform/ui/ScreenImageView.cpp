/*
 * Draws the held picture and reports where it is opaque and whether it can be shown directly. All
 * three methods place it through placed(), so the reported rectangles match the drawn one.
 */
#include "platform/ui/ScreenImageView.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ContentMode.h"

namespace platform {

namespace {
Rect placed(const ScreenImage& picture, ViewContentMode mode, Rect bounds) {
  return contentRect(mode, Size{static_cast<double>(picture.width), static_cast<double>(picture.height)}, bounds);
}
}  // namespace

void ScreenImageView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (!picture_ || picture_->isEmpty()) return;
  canvas.drawScreenImage(*picture_, placed(*picture_, contentMode(), bounds()));
}

Rect ScreenImageView::opaqueArea() const {
  // A non-empty area from the base class is returned as it is, without looking at the picture.
  if (Rect background = View::opaqueArea(); !background.isEmpty()) return background;
  if (!picture_ || picture_->isEmpty() || !picture_->opaque) return {};
  return placed(*picture_, contentMode(), bounds());
}

std::optional<View::PlainPicture> ScreenImageView::plainPicture() const {
  // Only an opaque picture is offered, since one shown directly is not blended with what lies
  // under it.
  if (!picture_ || picture_->isEmpty() || !picture_->opaque) return std::nullopt;
  return PlainPicture{picture_, placed(*picture_, contentMode(), bounds())};
}

}  // namespace platform
