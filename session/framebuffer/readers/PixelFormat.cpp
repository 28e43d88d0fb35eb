/*
 * Writes a pixel format as wire bytes and converts Tight pixels between packed bytes and integer
 * triples. Both conversions step through the packed side by tightBytesPerPixel, so a buffer for
 * count pixels holds count times that many bytes and its triples count times three integers.
 */
#include "session/framebuffer/readers/PixelFormat.h"

namespace tandor {

// Each 16-bit maximum goes out high byte first, so 255 becomes 0, 255; the last three bytes are
// padding.
std::array<std::uint8_t, PixelFormat::kWireSize> PixelFormat::bytes() const {
  return {bitsPerPixel,
          depth,
          bigEndian,
          trueColour,
          static_cast<std::uint8_t>(redMax >> 8),
          static_cast<std::uint8_t>(redMax),
          static_cast<std::uint8_t>(greenMax >> 8),
          static_cast<std::uint8_t>(greenMax),
          static_cast<std::uint8_t>(blueMax >> 8),
          static_cast<std::uint8_t>(blueMax),
          redShift,
          greenShift,
          blueShift,
          0,
          0,
          0};
}

// The 3-byte form drops the unused fourth byte of a 32-bit pixel.
unsigned PixelFormat::tightBytesPerPixel() const {
  if (bitsPerPixel == 32 && depth == 24 && redMax == 255 && greenMax == 255 && blueMax == 255) return 3;
  return bytesPerPixel();
}

void PixelFormat::splitRGB(const std::uint8_t* pixels, std::size_t count, int* rgb) const {
  const unsigned size = tightBytesPerPixel();
  for (std::size_t i = 0; i < count; ++i, pixels += size, rgb += 3) {
    if (size == 3) {
      rgb[0] = pixels[0];
      rgb[1] = pixels[1];
      rgb[2] = pixels[2];
      continue;
    }
    // The first byte is the lowest, whatever bigEndian says. With redShift 11 and redMax 31, the
    // bytes 0x00, 0xF8 give 0xF800 and a red of 31.
    std::uint32_t value = 0;
    for (unsigned b = 0; b < size; ++b) value |= static_cast<std::uint32_t>(pixels[b]) << (8 * b);
    rgb[0] = static_cast<int>((value >> redShift) & redMax);
    rgb[1] = static_cast<int>((value >> greenShift) & greenMax);
    rgb[2] = static_cast<int>((value >> blueShift) & blueMax);
  }
}

void PixelFormat::combineRGB(const int* rgb, std::size_t count, std::uint8_t* pixels) const {
  const unsigned size = tightBytesPerPixel();
  for (std::size_t i = 0; i < count; ++i, pixels += size, rgb += 3) {
    if (size == 3) {
      pixels[0] = static_cast<std::uint8_t>(rgb[0]);
      pixels[1] = static_cast<std::uint8_t>(rgb[1]);
      pixels[2] = static_cast<std::uint8_t>(rgb[2]);
      continue;
    }
    // The masks keep an oversized sample out of its neighbours' bits: 32 under a maximum of 31
    // becomes 0.
    std::uint32_t value = (static_cast<std::uint32_t>(rgb[0]) & redMax) << redShift |
                          (static_cast<std::uint32_t>(rgb[1]) & greenMax) << greenShift |
                          (static_cast<std::uint32_t>(rgb[2]) & blueMax) << blueShift;
    for (unsigned b = 0; b < size; ++b) pixels[b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
}

}  // namespace tandor
