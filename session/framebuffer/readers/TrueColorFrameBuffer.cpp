#include "session/framebuffer/readers/TrueColorFrameBuffer.h"

#include <algorithm>
#include <cstring>

namespace tandor {

TrueColorFrameBuffer::TrueColorFrameBuffer(int width, int height, const PixelFormat& format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      tightBytesPerPixel_(format.tightBytesPerPixel()),
      pixels_(static_cast<std::size_t>(width_) * height_, 0xFFFFFFFFu) {}

std::uint32_t TrueColorFrameBuffer::pixelFromRGB(int red, int green, int blue) const {
  auto scale = [](int value, int max) { return static_cast<std::uint32_t>((value * max + 127) / 255); };
  return scale(red, format_.redMax) << format_.redShift | scale(green, format_.greenMax) << format_.greenShift |
         scale(blue, format_.blueMax) << format_.blueShift;
}

std::uint32_t TrueColorFrameBuffer::pixelFromTight(const std::uint8_t* pixel) const {
  if (tightBytesPerPixel_ == 3) return pixelFromRGB(pixel[0], pixel[1], pixel[2]);
  std::uint32_t value = 0;
  for (unsigned b = 0; b < tightBytesPerPixel_; ++b) value |= static_cast<std::uint32_t>(pixel[b]) << (8 * b);
  return value;
}

std::array<int, 3> TrueColorFrameBuffer::rgbAt(int x, int y) const {
  std::uint32_t p = pixelAt(x, y);
  auto component = [p](unsigned shift, unsigned max) {
    return max == 0 ? 0 : static_cast<int>(((p >> shift) & max) * 255 / max);
  };
  return {component(format_.redShift, format_.redMax), component(format_.greenShift, format_.greenMax),
          component(format_.blueShift, format_.blueMax)};
}

template <class Draw>
void TrueColorFrameBuffer::forEachClippedRow(const RFBRectangle& rect, Draw draw) {
  RFBRectangle inside = rect.clippedTo(width_, height_);
  if (inside.isEmpty()) return;
  for (int row = inside.y; row < inside.y + inside.height; ++row) {
    std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row) * width_ + inside.x;
    draw(out, inside.width, inside.x - rect.x, row - rect.y);
  }
}

void TrueColorFrameBuffer::fillRectTightPixel(const RFBRectangle& rect, const std::uint8_t* pixel) {
  std::uint32_t value = pixelFromTight(pixel);
  forEachClippedRow(rect, [value](std::uint32_t* out, int count, int, int) { std::fill_n(out, count, value); });
}

void TrueColorFrameBuffer::putRectFromTightData(const RFBRectangle& rect, const std::uint8_t* data) {
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * tightBytesPerPixel_;
  forEachClippedRow(rect, [&](std::uint32_t* out, int count, int x, int y) {
    const std::uint8_t* in = data + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * tightBytesPerPixel_;
    for (int i = 0; i < count; ++i, in += tightBytesPerPixel_) out[i] = pixelFromTight(in);
  });
}

void TrueColorFrameBuffer::putRectFromRGBBytes(const RFBRectangle& rect, const std::uint8_t* rgb) {
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * 3;
  forEachClippedRow(rect, [&](std::uint32_t* out, int count, int x, int y) {
    const std::uint8_t* in = rgb + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3;
    for (int i = 0; i < count; ++i, in += 3) out[i] = pixelFromRGB(in[0], in[1], in[2]);
  });
}

void TrueColorFrameBuffer::copyRect(const RFBRectangle& source, int destX, int destY) {
  // Both the source and the destination are kept inside the buffer.
  RFBRectangle src = source.clippedTo(width_, height_);
  destX += src.x - source.x;
  destY += src.y - source.y;
  RFBRectangle dest = RFBRectangle{destX, destY, src.width, src.height}.clippedTo(width_, height_);
  if (dest.isEmpty()) return;
  src.x += dest.x - destX;
  src.y += dest.y - destY;
  const std::size_t rowBytes = static_cast<std::size_t>(dest.width) * sizeof(std::uint32_t);
  auto copyRow = [&](int row) {
    std::memmove(pixels_.data() + static_cast<std::size_t>(dest.y + row) * width_ + dest.x,
                 pixels_.data() + static_cast<std::size_t>(src.y + row) * width_ + src.x, rowBytes);
  };
  // Rows are walked away from the overlap; memmove keeps each row right.
  if (src.y >= dest.y) {
    for (int row = 0; row < dest.height; ++row) copyRow(row);
  } else {
    for (int row = dest.height - 1; row >= 0; --row) copyRow(row);
  }
}

}  // namespace tandor
