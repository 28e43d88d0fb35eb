/*
 * Collects the source position and has the attached frame buffer copy the rectangle from there,
 * then reports the rectangle done.
 */
#include "session/framebuffer/readers/CopyRectangleEncodingReader.h"

namespace tandor {

CopyRectangleEncodingReader::CopyRectangleEncodingReader(ByteReader& target, Action action)
    : EncodingReader(target, std::move(action)),
      posReader_(
          *this, [this](std::span<const std::uint8_t> b) { setPosition(b); }, 4) {
  // The body has a fixed length, so the count is set once for all rectangles.
  bytesTransferred_ = 4;
}

void CopyRectangleEncodingReader::setPosition(std::span<const std::uint8_t> b) {
  int sourceX = b[0] << 8 | b[1];
  int sourceY = b[2] << 8 | b[3];
  // Without a frame buffer the rectangle is still reported, so the stream moves on.
  if (frameBuffer_) frameBuffer_->copyRect({sourceX, sourceY, frame_.width, frame_.height}, frame_.x, frame_.y);
  didRect();
}

}  // namespace tandor
