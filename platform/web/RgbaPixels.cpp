/*
 * Turns PNG bytes into RGBA pixels, scales such pixels by averaging blocks and reads single ones
 * as numbers, all on one layout: rows without padding, a pixel starting at byte (y * width + x) *
 * 4.
 */
#include "platform/web/RgbaPixels.h"

#include <png.h>

#include <algorithm>

namespace platform {

// Both x and y must lie inside the picture. At width 10, pixel (3, 2) starts at byte 92.
std::uint32_t RgbaPixels::pixel(int x, int y) const {
  const std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * width + x) * 4];
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::optional<RgbaPixels> decodePng(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  // Set before the buffer is sized: PNG_IMAGE_SIZE and the read both go by this format, four bytes
  // a pixel.
  image.format = PNG_FORMAT_RGBA;
  RgbaPixels pixels;
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  pixels.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return pixels;
}

RgbaPixels resizePixels(const RgbaPixels& source, int width, int height) {
  RgbaPixels target{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  if (source.isEmpty() || width <= 0 || height <= 0) return target;
  for (int y = 0; y < height; ++y) {
    int y0 = y * source.height / height;
    // At least one row is taken, so that count below is not 0 when stretching. From 5 rows to 2
    // the blocks are rows 0-1 and 2-4; from 2 to 4 they are rows 0, 0, 1 and 1.
    int y1 = std::max(y0 + 1, (y + 1) * source.height / height);
    for (int x = 0; x < width; ++x) {
      int x0 = x * source.width / width;
      int x1 = std::max(x0 + 1, (x + 1) * source.width / width);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &source.bytes[(static_cast<std::size_t>(sy) * source.width + sx) * 4];
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      }
      unsigned count = static_cast<unsigned>((y1 - y0) * (x1 - x0));
      std::uint8_t* out = &target.bytes[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>(sum[c] / count);
    }
  }
  return target;
}

}  // namespace platform
