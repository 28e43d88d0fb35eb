#include "session/framebuffer/VNCContentView.h"

#include "platform/ui/Image.h"

namespace tandor {

VNCContentView::VNCContentView(platform::Rect frame) : platform::View(frame) {
  setAlpha(1.0);
  videoImageView_ = std::make_shared<platform::View>(platform::Rect(0, 0, frame.width(), frame.height()));
  addSubview(videoImageView_);
  mouseView_ = std::make_shared<platform::ImageView>(platform::Image::named("pointer.png"));
  mouseView_->setCenter({300, 300});
  addSubview(mouseView_);
}

void VNCContentView::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  if (suspendUpdate_) {
    tempImage_ = std::move(image);
  } else {
    videoImage_ = std::move(image);
  }
}

void VNCContentView::showHeldPicture() {
  if (!tempImage_) return;
  videoImage_ = std::move(tempImage_);
  tempImage_.reset();
}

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
