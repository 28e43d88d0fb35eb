#pragma once
// A Tight rectangle: a control byte (bits 0-3 reset zlib streams 0-3, bits 4-7 the
// compression type), then a fill pixel (type 8), a JPEG image (type 9) or basic compression
// (types 0-7: bits 4-5 the zlib stream, bit 6 an explicit filter): the filter's parameters,
// then the filtered rows, raw under 12 bytes, else a compact length and zlib data. The four
// zlib streams persist from rectangle to rectangle until the server resets them; compressed
// data is read in blocks of at most 16 KiB and every complete row is drawn as it is inflated.
//
// Pixels are sized by the stream's pixel format whether or not a frame buffer is attached,
// so the stream stays in step either way; only the drawing needs one.
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "session/framebuffer/readers/EncodingReader.h"
#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/PixelFormat.h"
#include "session/framebuffer/readers/TightFilters.h"

namespace tandor {

inline constexpr const char* kReasonTightBadSubencoding = "Tight encoding: bad subencoding value received.\n";
inline constexpr const char* kReasonTightPaletteLengthZero = "Tight encoding: palette with length 0 received\n";
inline constexpr const char* kReasonTightTooWide = "Tight encoding: rectangle wider than 2048 received.\n";

class TightEncodingReader : public EncodingReader {
 public:
  static constexpr int kMaxWidth = 2048;
  static constexpr std::size_t kZBufferSize = 16384;
  static constexpr std::size_t kMinToCompress = 12;

  TightEncodingReader(ByteReader& target, Action action, const PixelFormat& format);
  ~TightEncodingReader() override;

  void resetReader() override;

 private:
  void setControl(std::uint8_t control);
  void setBackground(std::span<const std::uint8_t> pixel);
  void setFilterId(std::uint8_t id);
  void useFilter(FilterReader& filter);
  void filterInitDone(FilterReader& filter);
  void setUnzippedData(std::span<const std::uint8_t> data);
  void setZipLength(std::uint32_t length);
  void setZippedData(std::span<const std::uint8_t> data);
  void drawJpeg(std::span<const std::uint8_t> data);
  // False once the session has been ended.
  bool inflateBlock(std::span<const std::uint8_t> data);
  void drawRows(const std::uint8_t* data, std::size_t rows);
  void uninitializeStream(int stream);
  void fail(const std::string& reason);

  PixelFormat format_;
  unsigned tightBytesPerPixel_;
  CARD8Reader controlReader_;
  ByteBlockReader backPixReader_;
  CARD8Reader filterIdReader_;
  ByteBlockReader unzippedDataReader_;
  ZipLengthReader zipLengthReader_;
  ByteBlockReader zippedDataReader_;
  CopyFilter copyFilter_;
  PaletteFilter paletteFilter_;
  GradientFilter gradientFilter_;
  FilterReader* currentFilter_ = nullptr;
  unsigned pixelBits_ = 0;
  std::uint64_t compressedLength_ = 0;
  std::size_t rowSize_ = 0;
  int rowsDone_ = 0;
  unsigned cntl_ = 0;
  std::array<bool, 4> zStreamActive_{};
  std::array<z_stream, 4> zStream_{};
  std::vector<std::uint8_t> zBuffer_;
  std::size_t zBufPos_ = 0;
};

}  // namespace tandor
