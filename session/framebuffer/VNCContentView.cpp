#include "session/framebuffer/VNCContentView.h"

#include "platform/ui/Image.h"
#include "session/decoding/GeneratedImage.h"

namespace tandor {

platform::ScreenImage screenPixels(const GeneratedImage& image) {
  platform::ScreenImage pixels{image.width(), image.height(), true, {}};
  if (pixels.width <= 0 || pixels.height <= 0) return {};
  pixels.pixels.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  std::uint32_t* to = pixels.pixels.data();
  for (int y = 0; y < pixels.height; ++y) {
    const std::uint8_t* from = image.pixels() + static_cast<std::ptrdiff_t>(y) * image.bytesPerRow();
    for (int x = 0; x < pixels.width; ++x, from += 3) {
      *to++ = 0xFF000000u | std::uint32_t(from[0]) << 16 | std::uint32_t(from[1]) << 8 | from[2];
    }
  }
  return pixels;
}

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
  if (!tempImage_) return;
  show(std::move(tempImage_));
  tempImage_.reset();
}

void VNCContentView::show(std::shared_ptr<GeneratedImage> image) {
  videoImage_ = std::move(image);
  videoImageView_->showPicture(videoImage_ ? std::make_shared<const platform::ScreenImage>(screenPixels(*videoImage_))
                                           : nullptr);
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
