#include "platform/media/MoviePlayerView.h"

#include "platform/ui/Canvas.h"

namespace platform {

void MoviePlayerView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (picture_.isEmpty()) return;
  Size size{static_cast<double>(picture_.width), static_cast<double>(picture_.height)};
  canvas.drawPixels(picture_, contentRect(contentMode(), size, bounds()));
}

}  // namespace platform
