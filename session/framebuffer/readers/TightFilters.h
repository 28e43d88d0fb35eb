#pragma once
// The filters of Tight's basic compression, which turn a rectangle's (inflated) rows into
// Tight pixels: copy (the rows are the pixels), palette (2 colours at 1 bit per pixel, or up
// to 256 at one byte) and gradient (each component predicted from its neighbours). A filter
// first reads its parameters from the stream, then reports itself.
#include <cstdint>
#include <functional>
#include <vector>

#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/PixelFormat.h"

namespace tandor {

class FilterReader : public ByteReader {
 public:
  using Action = std::function<void(FilterReader&)>;
  FilterReader(ByteReader& target, Action action, const PixelFormat& format);

  // The rectangle's width in pixels; set before the filter becomes current.
  void setRowWidth(int pixels) { rowSize_ = static_cast<std::size_t>(pixels); }
  // Copy filter: no parameters, reports at once.
  void resetReader() override { filterInitDone(); }
  // Bits per pixel of the filtered data; 0 means the parameters describe no pixels.
  virtual unsigned bitsPerPixel() const { return bytesPerPixel_ * 8; }
  // `rows` rows of filtered data in, the same rows as Tight pixels out (valid until the next call).
  virtual const std::uint8_t* filter(const std::uint8_t* data, std::size_t rows) {
    (void)rows;
    return data;
  }
  std::uint64_t bytesTransferred() const { return bytesTransferred_; }

 protected:
  void filterInitDone() { action_(*this); }

  PixelFormat format_;
  unsigned bytesPerPixel_;
  std::size_t rowSize_ = 0;
  std::uint64_t bytesTransferred_ = 0;
  std::vector<std::uint8_t> filterData_;

 private:
  Action action_;
};

using CopyFilter = FilterReader;

class PaletteFilter : public FilterReader {
 public:
  PaletteFilter(ByteReader& target, Action action, const PixelFormat& format);
  void resetReader() override { setReader(&numColorReader_); }
  unsigned bitsPerPixel() const override { return numColors_ == 2 ? 1 : 8; }
  const std::uint8_t* filter(const std::uint8_t* data, std::size_t rows) override;

 private:
  void setColors(std::uint8_t count);
  void setPalette(std::span<const std::uint8_t> colours);

  CARD8Reader numColorReader_;
  ByteBlockReader paletteReader_;
  int numColors_ = 0;
  // 256 colours as Tight pixels; entries past numColors_ are black.
  std::vector<std::uint8_t> palette_;
};

class GradientFilter : public FilterReader {
 public:
  GradientFilter(ByteReader& target, Action action, const PixelFormat& format);
  // No parameters: clears the previous row and reports at once.
  void resetReader() override;
  const std::uint8_t* filter(const std::uint8_t* data, std::size_t rows) override;

 private:
  std::vector<int> prevRow_, thisRow_, src_;
};

}  // namespace tandor
