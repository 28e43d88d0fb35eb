#pragma once
// A frame buffer of 32-bit pixels in a true-colour pixel format (shifts and maxima of the
// stream's format), row after row.
#include <array>
#include <vector>

#include "session/framebuffer/readers/FrameBuffer.h"
#include "session/framebuffer/readers/JpegDecoder.h"
#include "session/framebuffer/readers/PixelFormat.h"

namespace tandor {

class TrueColorFrameBuffer : public FrameBuffer {
 public:
  // Starts white, every byte 0xFF.
  TrueColorFrameBuffer(int width, int height, const PixelFormat& format = PixelFormat::standard());

  int width() const override { return width_; }
  int height() const override { return height_; }
  void copyRect(const RFBRectangle& source, int destX, int destY) override;
  void fillRectTightPixel(const RFBRectangle& rect, const std::uint8_t* pixel) override;
  void putRectFromTightData(const RFBRectangle& rect, const std::uint8_t* data) override;
  void putRectFromImage(const RFBRectangle& rect, std::span<const std::uint8_t> jpeg) override;
  // `rect` from rows of rect.width pixels of 3 bytes, red, green, blue.
  void putRectFromRGBBytes(const RFBRectangle& rect, const std::uint8_t* rgb);

  std::uint32_t pixelAt(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  // The colour at (x, y) as red, green, blue in 0..255.
  std::array<int, 3> rgbAt(int x, int y) const;
  const std::vector<std::uint32_t>& pixels() const { return pixels_; }

 private:
  std::uint32_t pixelFromTight(const std::uint8_t* pixel) const;
  std::uint32_t pixelFromRGB(int red, int green, int blue) const;
  // `count` pixels of 3 bytes (red, green, blue) into `out`.
  void putRGBRow(const std::uint8_t* in, std::uint32_t* out, int count) const;
  // Calls draw(row, x, y) for each row of `rect` inside the buffer, with x, y the first
  // drawn pixel's offsets within `rect`.
  template <class Draw>
  void forEachClippedRow(const RFBRectangle& rect, Draw draw);

  int width_;
  int height_;
  PixelFormat format_;
  unsigned tightBytesPerPixel_;
  // Components take their 8 bits as they are (maxima 255): no scaling.
  bool fullRange_;
  std::vector<std::uint32_t> pixels_;
  JpegDecoder jpeg_;
  std::vector<std::uint8_t> jpegRows_;  // a JPEG image in RGB, for formats it cannot be decoded into
};

}  // namespace tandor
