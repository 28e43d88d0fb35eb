#pragma once
// Copies decoded frames into picture buffers: plane by plane when the buffer has the frame's
// size and format, through the library's scaler otherwise (to planar YUV 4:2:0 for frames that
// the YUV view and the screen's converter cannot read as they are).
#include "session/decoding/PictureData.h"

struct AVFrame;
struct SwsContext;

namespace tandor {

class PictureCopier {
 public:
  // `scalerFlags`: the library's sampling choice for conversions (bilinear unless told).
  explicit PictureCopier(int scalerFlags = 0);
  ~PictureCopier();
  PictureCopier(const PictureCopier&) = delete;
  PictureCopier& operator=(const PictureCopier&) = delete;

  // Whether the YUV view draws `format` as it is: three 8-bit planes, chroma half wide and high.
  static bool isDrawableYUV(AVPixelFormat format);
  // The format in which a frame of `format` is kept for the YUV view.
  static AVPixelFormat displayFormatFor(AVPixelFormat format);

  // Writes `frame` into `picture`, which must have the frame's width and height; false when
  // the frame holds no picture or cannot be converted to the picture's format.
  bool copy(const AVFrame& frame, PictureData& picture);

 private:
  int scalerFlags_;
  SwsContext* scaler_ = nullptr;
};

}  // namespace tandor
