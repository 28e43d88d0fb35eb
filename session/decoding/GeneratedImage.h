#pragma once
// One displayable RGB image handed from a decoder to the main thread: the pixels are those of
// the picture buffer it holds, which stays alive (and is not reused) while the image is held.
#include <cstdint>
#include <memory>

#include "session/decoding/PictureData.h"

namespace tandor {

class GeneratedImage {
 public:
  explicit GeneratedImage(std::shared_ptr<const PictureData> picture) : picture_(std::move(picture)) {}

  const std::shared_ptr<const PictureData>& picture() const { return picture_; }
  // The image: 8 bits per component, 24 bits per pixel, bytesPerRow per row, no alpha.
  int width() const { return picture_->width(); }
  int height() const { return picture_->height(); }
  int bytesPerRow() const { return picture_->linesize()[0]; }
  const std::uint8_t* pixels() const { return picture_->plane(0); }

 private:
  std::shared_ptr<const PictureData> picture_;
};

}  // namespace tandor
