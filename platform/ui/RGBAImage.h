#pragma once
// Pixels in memory: rows top first, 4 bytes per pixel (R, G, B, A), not premultiplied. What a
// GL drawable reads back, what a web view's page picture holds and what decoded images hold.
#include <cstdint>
#include <vector>

namespace platform {

struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  bool isEmpty() const {
    return width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * 4;
  }
  // The pixel at (x, y) as 0xRRGGBBAA.
  std::uint32_t pixel(int x, int y) const;
};

// Shrinks (or stretches) to `width` x `height`: each target pixel averages the source pixels
// it covers.
RGBAImage resizeImage(const RGBAImage& source, int width, int height);

}  // namespace platform
