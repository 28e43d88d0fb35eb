#pragma once
// Pixels of a page's picture: rows top to bottom, four bytes per pixel (R, G, B, A).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct RgbaPixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> bytes;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  // The pixel at (x, y) as 0xRRGGBBAA.
  std::uint32_t pixel(int x, int y) const;
};

// Decodes PNG bytes; nullopt for anything else or damaged data.
std::optional<RgbaPixels> decodePng(std::string_view png);
// Shrinks (or stretches) to `width` x `height`: each target pixel averages the source pixels
// it covers.
RgbaPixels resizePixels(const RgbaPixels& source, int width, int height);

}  // namespace platform
