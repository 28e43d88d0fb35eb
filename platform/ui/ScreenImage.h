#pragma once
// Pixels in the screen's own layout: Cairo's premultiplied ARGB words in the machine's byte
// order, rows top first, no padding between rows. The screen draws them as they are, so a
// picture that changes often (a video view's) is put in this layout once, when it arrives,
// and every redraw after that is a plain copy. An opaque image is copied without blending: its
// alpha bytes count as 255 whatever they hold.
#include <cstdint>
#include <vector>

#include "platform/ui/RGBAImage.h"

namespace platform {

struct ScreenImage {
  int width = 0;
  int height = 0;
  bool opaque = false;
  std::vector<std::uint32_t> pixels;

  bool isEmpty() const { return width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height; }
  // The pixel at (x, y) as 0xRRGGBBAA, not premultiplied.
  std::uint32_t pixel(int x, int y) const;
  // The same pixels as straight R, G, B, A bytes (for files and for callers that want them so).
  RGBAImage toRGBA() const;
};

}  // namespace platform
