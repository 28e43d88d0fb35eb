/*
 * Packs single pixels into words and resizes images by averaging boxes of source pixels in integer
 * arithmetic.
 */
#include "platform/ui/RGBAImage.h"

#include <algorithm>

namespace platform {

std::uint32_t RGBAImage::pixel(int x, int y) const {
  const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

RGBAImage resizeImage(const RGBAImage& source, int width, int height) {
  if (width <= 0 || height <= 0) return {};
  RGBAImage target{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  // An empty source gives an all-zero, fully transparent picture of the requested size, whereas a
  // target size without area gives an empty image.
  if (source.isEmpty()) return target;
  for (int y = 0; y < height; ++y) {
    int y0 = y * source.height / height;
    // At least one row, so that stretching repeats source rows and the count is not zero: from 2
    // rows to 4, row 0 would end at 1 * 2 / 4 = 0 and is widened to 1.
    int y1 = std::max(y0 + 1, (y + 1) * source.height / height);
    for (int x = 0; x < width; ++x) {
      int x0 = x * source.width / width;
      int x1 = std::max(x0 + 1, (x + 1) * source.width / width);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &source.pixels[(static_cast<std::size_t>(sy) * source.width + sx) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      std::uint8_t* out = &target.pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / count);
    }
  }
  return target;
}

}  // namespace platform
