/*
 * Draws decoded rectangles into one array of 32-bit pixels, converting Tight pixels, RGB bytes and
 * JPEG images to the buffer's pixel format. The drawing methods for fills, Tight data and RGB rows
 * share forEachClippedRow, which limits a rectangle to the buffer and tells the caller how far
 * into the source data each visible row begins. JPEG images are decoded straight into the buffer
 * where format and position permit, and otherwise through an RGB copy. Rectangle copies do their
 * own clipping, since source and destination must shrink together.
 */
#include "session/framebuffer/readers/TrueColorFrameBuffer.h"

#include <algorithm>
#include <cstring>

namespace tandor {

// Negative sizes become 0 before the pixel array is sized from them, which relies on width_ and
// height_ being declared ahead of pixels_.
TrueColorFrameBuffer::TrueColorFrameBuffer(int width, int height, const PixelFormat& format)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      format_(format),
      tightBytesPerPixel_(format.tightBytesPerPixel()),
      fullRange_(format.redMax == 255 && format.greenMax == 255 && format.blueMax == 255),
      pixels_(static_cast<std::size_t>(width_) * height_, 0xFFFFFFFFu) {}

std::uint32_t TrueColorFrameBuffer::pixelFromRGB(int red, int green, int blue) const {
  // Adding 127 rounds to the nearest step: 128 with a maximum of 31 is 4095 / 255, giving 16.
  auto scale = [](int value, int max) { return static_cast<std::uint32_t>((value * max + 127) / 255); };
  return scale(red, format_.redMax) << format_.redShift | scale(green, format_.greenMax) << format_.greenShift |
         scale(blue, format_.blueMax) << format_.blueShift;
}

std::uint32_t TrueColorFrameBuffer::pixelFromTight(const std::uint8_t* pixel) const {
  // Three-byte pixels are red, green, blue and need scaling and shifting. Other sizes already hold
  // a pixel value, lowest byte first: the bytes 0x34, 0x12 give 0x1234.
  if (tightBytesPerPixel_ == 3) return pixelFromRGB(pixel[0], pixel[1], pixel[2]);
  std::uint32_t value = 0;
  for (unsigned b = 0; b < tightBytesPerPixel_; ++b) value |= static_cast<std::uint32_t>(pixel[b]) << (8 * b);
  return value;
}

std::array<int, 3> TrueColorFrameBuffer::rgbAt(int x, int y) const {
  std::uint32_t p = pixelAt(x, y);
  auto component = [p](unsigned shift, unsigned max) {
    // A component with a maximum of 0 has no bits, and the test avoids dividing by it. The
    // division truncates: 16 of 31 gives 131.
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
    // The offsets skip the source pixels cut off at the left and top: a rectangle at x = -3 starts
    // drawing at buffer column 0 with offset 3.
    draw(out, inside.width, inside.x - rect.x, row - rect.y);
  }
}

void TrueColorFrameBuffer::fillRectTightPixel(const RFBRectangle& rect, const std::uint8_t* pixel) {
  // The colour is converted once for the whole rectangle.
  std::uint32_t value = pixelFromTight(pixel);
  forEachClippedRow(rect, [value](std::uint32_t* out, int count, int, int) { std::fill_n(out, count, value); });
}

void TrueColorFrameBuffer::putRGBRow(const std::uint8_t* in, std::uint32_t* out, int count) const {
  if (!fullRange_) {
    for (int i = 0; i < count; ++i, in += 3) out[i] = pixelFromRGB(in[0], in[1], in[2]);
    return;
  }
  // Components as they are, only shifted: a loop the compiler can widen.
  const unsigned red = format_.redShift, green = format_.greenShift, blue = format_.blueShift;
  for (int i = 0; i < count; ++i, in += 3) {
    out[i] = static_cast<std::uint32_t>(in[0]) << red | static_cast<std::uint32_t>(in[1]) << green |
             static_cast<std::uint32_t>(in[2]) << blue;
  }
}

void TrueColorFrameBuffer::putRectFromTightData(const RFBRectangle& rect, const std::uint8_t* data) {
  // The stride comes from the unclipped width, because the data holds the hidden pixels too.
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * tightBytesPerPixel_;
  forEachClippedRow(rect, [&](std::uint32_t* out, int count, int x, int y) {
    const std::uint8_t* in =
        data + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * tightBytesPerPixel_;
    if (tightBytesPerPixel_ == 3) {
      putRGBRow(in, out, count);
      return;
    }
    for (int i = 0; i < count; ++i, in += tightBytesPerPixel_) out[i] = pixelFromTight(in);
  });
}

void TrueColorFrameBuffer::putRectFromRGBBytes(const RFBRectangle& rect, const std::uint8_t* rgb) {
  const std::size_t rowBytes = static_cast<std::size_t>(rect.width) * 3;
  forEachClippedRow(rect, [&](std::uint32_t* out, int count, int x, int y) {
    putRGBRow(rgb + static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) * 3, out, count);
  });
}

void TrueColorFrameBuffer::putRectFromImage(const RFBRectangle& rect, std::span<const std::uint8_t> jpeg) {
  // The image's own size decides the area drawn; only the position is taken from rect. Without a
  // readable size nothing is drawn.
  auto size = jpeg_.imageSize(jpeg);
  if (!size) return;
  const RFBRectangle area{rect.x, rect.y, size->width, size->height};
  // The standard format's pixels are the bytes blue, green, red, unused: the decoder writes
  // them in place when the whole image lies inside the buffer.
  if (format_ == PixelFormat::standard() && area.clippedTo(width_, height_) == area) {
    auto* rows = reinterpret_cast<std::uint8_t*>(pixels_.data() + static_cast<std::size_t>(area.y) * width_ + area.x);
    // The stride is that of the whole buffer, so each decoded row lands below the one before it.
    jpeg_.decode(jpeg, rows, width_ * 4, JpegDecoder::Layout::BGRX);
    return;
  }
  jpegRows_.resize(static_cast<std::size_t>(size->width) * size->height * 3);
  // The intermediate copy reaches the buffer only if decoding succeeds.
  if (jpeg_.decode(jpeg, jpegRows_.data(), size->width * 3, JpegDecoder::Layout::RGB)) {
    putRectFromRGBBytes(area, jpegRows_.data());
  }
}

void TrueColorFrameBuffer::copyRect(const RFBRectangle& source, int destX, int destY) {
  // Both the source and the destination are kept inside the buffer.
  RFBRectangle src = source.clippedTo(width_, height_);
  // Whatever clipping cut from the source's left or top moves the destination equally: a source at
  // x = -2 bound for 10 becomes 0 bound for 12.
  destX += src.x - source.x;
  destY += src.y - source.y;
  RFBRectangle dest = RFBRectangle{destX, destY, src.width, src.height}.clippedTo(width_, height_);
  if (dest.isEmpty()) return;
  // The reverse correction: a destination at x = -3 is cut to 0, so reading starts 3 pixels
  // further right. From here dest's size, not src's, is the size to copy.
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
