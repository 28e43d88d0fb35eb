#pragma once
// What the encoding readers draw with, when a frame buffer is attached. Every operation keeps
// to the frame buffer's own area: a rectangle past its edge draws only its inside.
#include <cstdint>
#include <span>

#include "session/framebuffer/readers/RFBRectangle.h"

namespace tandor {

class FrameBuffer {
 public:
  virtual ~FrameBuffer() = default;

  virtual int width() const = 0;
  virtual int height() const = 0;
  // Copies `source` to the same size at (destX, destY); overlapping areas come out right.
  virtual void copyRect(const RFBRectangle& source, int destX, int destY) = 0;
  // Fills `rect` with one pixel in the Tight pixel form of the stream's format.
  virtual void fillRectTightPixel(const RFBRectangle& rect, const std::uint8_t* pixel) = 0;
  // `rect` from rows of rect.width Tight pixels.
  virtual void putRectFromTightData(const RFBRectangle& rect, const std::uint8_t* data) = 0;
  // A JPEG image drawn at its own size with its top left at the rectangle's origin; one that
  // does not decode draws nothing.
  virtual void putRectFromImage(const RFBRectangle& rect, std::span<const std::uint8_t> jpeg) = 0;
};

}  // namespace tandor
