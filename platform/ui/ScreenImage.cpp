/*
 * Converts premultiplied ARGB words to straight RGBA. toRGBA() goes through pixel(), so both
 * follow the same rounding and opaque rule.
 */
#include "platform/ui/ScreenImage.h"

namespace platform {

std::uint32_t ScreenImage::pixel(int x, int y) const {
  const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
  const std::uint32_t a = opaque ? 0xFF : p >> 24;
  // Adding a / 2 rounds to nearest: with a = 128, a stored 64 gives (16320 + 64) / 128 = 128. Zero
  // alpha yields 0 instead of a division by zero.
  auto straight = [a](std::uint32_t c) { return a ? (c * 255 + a / 2) / a : 0; };
  return straight(p >> 16 & 0xFF) << 24 | straight(p >> 8 & 0xFF) << 16 | straight(p & 0xFF) << 8 | a;
}

RGBAImage ScreenImage::toRGBA() const {
  if (isEmpty()) return {};
  RGBAImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4)};
  std::uint8_t* out = image.pixels.data();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x, out += 4) {
      const std::uint32_t p = pixel(x, y);
      out[0] = static_cast<std::uint8_t>(p >> 24);
      out[1] = static_cast<std::uint8_t>(p >> 16);
      out[2] = static_cast<std::uint8_t>(p >> 8);
      out[3] = static_cast<std::uint8_t>(p);
    }
  }
  return image;
}

}  // namespace platform
