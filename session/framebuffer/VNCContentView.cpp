/*
 * Shows decoded pictures in a scaled image view and carries the pointer image. A new picture goes
 * through show() at once, or waits in tempImage_ while updates are suspended, until
 * showHeldPicture() passes it on.
 */
#include "session/framebuffer/VNCContentView.h"

#include "platform/ui/Image.h"
#include "session/decoding/GeneratedImage.h"

namespace tandor {

VNCContentView::VNCContentView(platform::Rect frame) : platform::View(frame) {
  setAlpha(1.0);
  videoImageView_ = std::make_shared<platform::ScreenImageView>(platform::Rect(0, 0, frame.width(), frame.height()));
  videoImageView_->setContentMode(platform::ViewContentMode::ScaleToFill);
  videoImageView_->setUserInteractionEnabled(false);
  addSubview(videoImageView_);
  mouseView_ = std::make_shared<platform::ImageView>(platform::Image::named("pointer.png"));
  mouseView_->setCenter({300, 300});
  addSubview(mouseView_);
}

void VNCContentView::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  if (suspendUpdate_) {
    tempImage_ = std::move(image);
  } else {
    show(std::move(image));
  }
}

void VNCContentView::showHeldPicture() {
  // With nothing held, the picture on screen has to stay: show() with null would clear it.
  if (!tempImage_) return;
  show(std::move(tempImage_));
  tempImage_.reset();
}

void VNCContentView::show(std::shared_ptr<GeneratedImage> image) {
  videoImage_ = std::move(image);
  // The decoder made the picture in the screen's layout: the screen draws it as it is.
  videoImageView_->showPicture(videoImage_ ? videoImage_->picture() : nullptr);
  // An image without a picture does not count as the first. The flag is set before the callback
  // runs, so a picture shown from inside it cannot call it again.
  if (shownAny_ || !videoImageView_->picture()) return;
  shownAny_ = true;
  if (firstPictureShown_) firstPictureShown_();
}

// A code outside 1 to 4 is recorded but keeps the previous angle: 3 and then 0 leaves 90 degrees.
void VNCContentView::setOrientationState(int state) {
  orientationState_ = state;
  switch (state) {
    case 1: orientationDeg_ = 180; break;
    case 2: orientationDeg_ = 0; break;
    case 3: orientationDeg_ = 90; break;
    case 4: orientationDeg_ = -90; break;
    default: break;
  }
}

}  // namespace tandor
