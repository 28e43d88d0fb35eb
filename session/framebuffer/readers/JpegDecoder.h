#pragma once
// Decodes JPEG images (libjpeg-turbo) straight into the caller's rows, in the pixel layout
// asked for, so that no copy of the picture is made on the way. One decoder is kept and reused
// for every image.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace tandor {

class JpegDecoder {
 public:
  // Larger images are refused rather than decoded.
  static constexpr long long kMaxPixels = 4096LL * 4096;

  enum class Layout {
    RGB,   // 3 bytes a pixel: red, green, blue
    BGRX,  // 4 bytes a pixel: blue, green, red, then a byte of no meaning
  };
  struct Size {
    int width = 0;
    int height = 0;
  };

  JpegDecoder();
  ~JpegDecoder();
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // The image's size; nullopt when the bytes are not a JPEG image that can be decoded.
  std::optional<Size> imageSize(std::span<const std::uint8_t> bytes);
  // The whole image into `rows` (its size from imageSize), `pitch` bytes from one row to the
  // next; false when it does not decode.
  bool decode(std::span<const std::uint8_t> bytes, std::uint8_t* rows, int pitch, Layout layout);

 private:
  void* handle_;
};

}  // namespace tandor
