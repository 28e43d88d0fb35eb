#pragma once
// A JPEG image decoded to rows of 3-byte red, green, blue pixels (libjpeg-turbo).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tandor {

struct JpegImage {
  // Larger images are refused rather than allocated.
  static constexpr long long kMaxPixels = 4096LL * 4096;

  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // nullopt when the bytes are not a JPEG image that can be decoded.
  static std::optional<JpegImage> decode(std::span<const std::uint8_t> bytes);
};

}  // namespace tandor
