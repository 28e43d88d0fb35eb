#pragma once
// A decoded picture turned upright (a phone's recording, noted by its stream's display matrix):
// a copy in planar YUV 4:2:0, each plane turned, for the YUV view to draw as any other picture.
#include <memory>

#include "platform/media/PictureTurn.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/PictureData.h"

struct AVFrame;

namespace tandor {

class TurnedPicture {
 public:
  // nullptr when the frame holds no picture or cannot be converted.
  std::unique_ptr<PictureData> turned(const AVFrame& frame, platform::PictureTurn turn);

 private:
  // For frames the YUV view cannot draw as they are: converted first, into `drawable_`.
  PictureCopier converter_;
  std::unique_ptr<PictureData> drawable_;
};

}  // namespace tandor
