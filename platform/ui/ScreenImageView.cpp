#include "platform/ui/ScreenImageView.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/ContentMode.h"

namespace platform {

void ScreenImageView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (!picture_ || picture_->isEmpty()) return;
  Size size{static_cast<double>(picture_->width), static_cast<double>(picture_->height)};
  canvas.drawScreenImage(*picture_, contentRect(contentMode(), size, bounds()));
}

}  // namespace platform
