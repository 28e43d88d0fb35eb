#pragma once
// The pixel format of the framebuffer stream (the 16 bytes of a server init or SetPixelFormat
// message) and the conversions the Tight decoding needs. A true-colour format of 32 bits, depth
// 24 and maxima 255 sends Tight pixels as 3 bytes, red, green, blue; other formats send them
// at their own size, read little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tandor {

struct PixelFormat {
  std::uint8_t bitsPerPixel = 32;
  std::uint8_t depth = 24;
  std::uint8_t bigEndian = 0;
  std::uint8_t trueColour = 1;
  std::uint16_t redMax = 255, greenMax = 255, blueMax = 255;
  std::uint8_t redShift = 16, greenShift = 8, blueShift = 0;

  static constexpr std::size_t kWireSize = 16;
  // The format this engine always assumes: 32 bpp, depth 24, little-endian, true colour,
  // maxima 255, shifts 16, 8, 0 (the default values above).
  static PixelFormat standard() { return {}; }
  // From the 16 wire bytes (big-endian maxima).
  std::array<std::uint8_t, kWireSize> bytes() const;

  unsigned bytesPerPixel() const { return bitsPerPixel / 8u; }
  unsigned tightBytesPerPixel() const;
  std::array<int, 3> maxValues() const { return {redMax, greenMax, blueMax}; }

  // `count` Tight pixels into red, green, blue integer triples, and back.
  void splitRGB(const std::uint8_t* pixels, std::size_t count, int* rgb) const;
  void combineRGB(const int* rgb, std::size_t count, std::uint8_t* pixels) const;

  bool operator==(const PixelFormat&) const = default;
};

}  // namespace tandor
