#pragma once
// Turns a planar YUV 4:2:0 picture into the screen's pixels on the processor, for a video view
// whose graphics system renders in software and so costs more than converting outright, and for
// the movie player's pictures: YUV (limited
// range, BT.601) to RGB by the library's scaler, written straight into the picture the screen
// shows (a picture of another size is first stretched plane by plane, at the target's size),
// then the colour factor and per-channel gamma of the view's fragment program. The gamma goes
// through one 256-entry table per channel, built when the values change; neutral adjustments
// cost nothing.
//
// The scalers, the stretched planes and the tables are kept between pictures; the target's
// storage is used again when it is large enough. One converter is used on one thread at a time.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ui/RGBAImage.h"
#include "platform/ui/ScreenImage.h"

struct SwsContext;

namespace platform {

// The view's picture adjustments: a gamma per channel (the output is the input raised to
// 1 / gamma) and a colour factor (0 grey, 1 unchanged, above 1 more saturated).
struct PictureAdjustments {
  std::array<float, 3> gamma{1, 1, 1};
  float color = 1;
  bool changeNothing() const { return gamma[0] == 1 && gamma[1] == 1 && gamma[2] == 1 && color == 1; }
  bool operator==(const PictureAdjustments&) const = default;
};

class ScreenPictureConverter {
 public:
  ScreenPictureConverter() = default;
  ~ScreenPictureConverter();
  ScreenPictureConverter(const ScreenPictureConverter&) = delete;
  ScreenPictureConverter& operator=(const ScreenPictureConverter&) = delete;

  // Writes the top-left `width` x `height` of a picture's three 8-bit planes (chroma half wide
  // and high; `linesizes` bytes per row, as a decoder hands them out), stretched to
  // `targetWidth` x `targetHeight`, into `target` as an opaque picture (whose storage holds a
  // few pixels more than the picture's: see kWriteSlack). False (the target untouched) when a
  // size is not positive or the scaler refuses.
  bool convert(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height,
               const PictureAdjustments& adjustments, int targetWidth, int targetHeight, ScreenImage& target);

  // Whether convert() reads a picture of `format` (an AVPixelFormat) as it is: three 8-bit
  // planes, chroma half wide and high.
  static bool readsFormat(int format);

  // `image` stretched to `width` x `height` as R, G, B, A bytes (opaque); empty when `image`
  // is. For the rare asks for the drawn frame at the drawable's size: nothing is kept for it.
  static RGBAImage toRGBA(const ScreenImage& image, int width, int height);

 private:
  // The planes stretched to `targetWidth` x `targetHeight` into stretched_; false when the
  // library refuses or the storage cannot be had.
  bool stretch(const std::uint8_t* const planes[3], const int linesizes[3], int width, int height, int targetWidth,
               int targetHeight);
  void adjust(const PictureAdjustments& adjustments, ScreenImage& target);

  SwsContext* stretcher_ = nullptr;
  SwsContext* colourer_ = nullptr;
  // The stretched planes (one block from the library's allocator) and their size.
  std::uint8_t* stretched_[4] = {};
  int stretchedLinesize_[4] = {};
  int stretchedWidth_ = 0;
  int stretchedHeight_ = 0;
  // The converted rows padded to whole blocks of the library's vector code, for a target width
  // that is not.
  std::vector<std::uint32_t> padded_;
  // The gamma values the tables were built for (none before the first adjusted picture).
  std::optional<std::array<float, 3>> tableGamma_;
  std::array<std::array<std::uint8_t, 256>, 3> gammaTables_{};
};

}  // namespace platform
