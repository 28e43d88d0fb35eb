#pragma once
// One displayable image handed from a decoder to the main thread: a picture already in the
// screen's layout and at the size it is shown at, so that showing it is handing it to the screen.
// The decoder does not reuse the picture while anyone holds it.
#include <memory>

#include "platform/ui/ScreenImage.h"

namespace tandor {

class GeneratedImage {
 public:
  explicit GeneratedImage(std::shared_ptr<const platform::ScreenImage> picture) : picture_(std::move(picture)) {}

  const std::shared_ptr<const platform::ScreenImage>& picture() const { return picture_; }
  int width() const { return picture_->width; }
  int height() const { return picture_->height; }

 private:
  std::shared_ptr<const platform::ScreenImage> picture_;
};

}  // namespace tandor
