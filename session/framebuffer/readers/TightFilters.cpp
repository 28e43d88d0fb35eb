/*
 * Turns filtered Tight rows into Tight pixels for the palette and gradient filters. Resetting a
 * filter starts its parameter phase: the palette filter reads a colour count and then the colours,
 * while the gradient filter has nothing to read and only prepares its row buffers. Both end that
 * phase with filterInitDone, and filter may then be called repeatedly for successive rows of one
 * rectangle.
 */
#include "session/framebuffer/readers/TightFilters.h"

#include <algorithm>
#include <cstring>

namespace tandor {

FilterReader::FilterReader(ByteReader& target, Action action, const PixelFormat& format)
    : ByteReader(target), format_(format), bytesPerPixel_(format.tightBytesPerPixel()), action_(std::move(action)) {}

PaletteFilter::PaletteFilter(ByteReader& target, Action action, const PixelFormat& format)
    : FilterReader(target, std::move(action), format),
      numColorReader_(*this, [this](std::uint8_t count) { setColors(count); }),
      paletteReader_(*this, [this](std::span<const std::uint8_t> b) { setPalette(b); }),
      palette_(256 * static_cast<std::size_t>(bytesPerPixel_), 0) {}

// The byte holds the number of colours less one, so 0 means 1 colour and 255 means 256. With
// 3-byte pixels a count byte of 1 gives 2 colours, 6 palette bytes and 7 bytes transferred, the
// count byte included.
void PaletteFilter::setColors(std::uint8_t count) {
  numColors_ = count + 1;
  std::size_t size = static_cast<std::size_t>(numColors_) * bytesPerPixel_;
  bytesTransferred_ = size + 1;
  paletteReader_.setBufferSize(size);
  setReader(&paletteReader_);
}

void PaletteFilter::setPalette(std::span<const std::uint8_t> colours) {
  // Clearing first keeps an index past the received colours from showing a colour of an earlier
  // palette.
  std::fill(palette_.begin(), palette_.end(), 0);
  std::copy(colours.begin(), colours.end(), palette_.begin());
  filterInitDone();
}

const std::uint8_t* PaletteFilter::filter(const std::uint8_t* data, std::size_t rows) {
  const std::size_t pixelBytes = bytesPerPixel_;
  filterData_.resize(rowSize_ * pixelBytes * rows);
  std::uint8_t* out = filterData_.data();
  auto put = [&](unsigned index) {
    std::memcpy(out, palette_.data() + index * pixelBytes, pixelBytes);
    out += pixelBytes;
  };
  for (std::size_t row = 0; row < rows; ++row) {
    if (numColors_ == 2) {
      // Bits are taken from the highest down: pixel 9 is bit 6 of the second byte. Each row starts
      // on a new byte, so 10 pixels use 2 bytes.
      for (std::size_t x = 0; x < rowSize_; ++x) put((data[x / 8] >> (7 - x % 8)) & 1);
      data += (rowSize_ + 7) / 8;
    } else {
      for (std::size_t x = 0; x < rowSize_; ++x) put(data[x]);
      data += rowSize_;
    }
  }
  return filterData_.data();
}

GradientFilter::GradientFilter(ByteReader& target, Action action, const PixelFormat& format)
    : FilterReader(target, std::move(action), format) {}

void GradientFilter::resetReader() {
  const std::size_t components = rowSize_ * 3;
  if (prevRow_.size() < components) {
    prevRow_.resize(components);
    thisRow_.resize(components);
    src_.resize(components);
  }
  // The first row is predicted from a row of zeros; rowSize_ must already be set.
  std::fill(prevRow_.begin(), prevRow_.end(), 0);
  filterInitDone();
}

const std::uint8_t* GradientFilter::filter(const std::uint8_t* data, std::size_t rows) {
  const std::size_t rowBytes = rowSize_ * bytesPerPixel_;
  filterData_.resize(rows * rowBytes);
  const std::array<int, 3> max = format_.maxValues();
  for (std::size_t row = 0; row < rows; ++row) {
    format_.splitRGB(data + row * rowBytes, rowSize_, src_.data());
    for (std::size_t x = 0; x < rowSize_; ++x) {
      for (int c = 0; c < 3; ++c) {
        const std::size_t i = x * 3 + static_cast<std::size_t>(c);
        if (x == 0) {
          // The first pixel has no left neighbour and is predicted from above alone. The mask
          // wraps the sum: with a maximum of 255, 250 + 10 gives 4.
          thisRow_[i] = (src_[i] + prevRow_[i]) & max[c];
          continue;
        }
        // Above plus left less upper left, kept in range: 200 + 100 - 20 is held at 255.
        int prediction = std::clamp(prevRow_[i] + thisRow_[i - 3] - prevRow_[i - 3], 0, max[c]);
        thisRow_[i] = (prediction + src_[i]) & max[c];
      }
    }
    format_.combineRGB(thisRow_.data(), rowSize_, filterData_.data() + row * rowBytes);
    // The finished row becomes the previous one, also for the first row of the next call.
    std::swap(prevRow_, thisRow_);
  }
  return filterData_.data();
}

}  // namespace tandor
