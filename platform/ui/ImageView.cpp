/*
 * Draws what View draws, then the image over it, if one is set.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/Canvas.h"

namespace platform {

void ImageView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (image_) canvas.drawImage(*image_, bounds(), contentMode());
}

}  // namespace platform
