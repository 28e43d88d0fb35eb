/*
 * Makes a turned copy of a decoded frame, one plane at a time. Frames in a format the view cannot
 * draw are converted into `drawable_` first, since the turning treats every picture as three
 * planes with halved chroma.
 */
#include "media/engine/TurnedPicture.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace tandor {

std::unique_ptr<PictureData> TurnedPicture::turned(const AVFrame& frame, platform::PictureTurn turn) {
  if (frame.data[0] == nullptr || frame.width <= 0 || frame.height <= 0) return nullptr;
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const std::uint8_t* planes[3] = {frame.data[0], frame.data[1], frame.data[2]};
  const int* linesizes = frame.linesize;
  if (!PictureCopier::isDrawableYUV(format)) {
    // The intermediate picture is kept between calls and made anew only when the frame size
    // changes.
    if (!drawable_ || !drawable_->matches(frame.width, frame.height, AV_PIX_FMT_YUV420P)) {
      drawable_ = std::make_unique<PictureData>(frame.width, frame.height, AV_PIX_FMT_YUV420P);
    }
    if (!converter_.copy(frame, *drawable_)) return nullptr;
    for (int plane = 0; plane < 3; ++plane) planes[plane] = drawable_->plane(plane);
    linesizes = drawable_->linesize();
  }
  // A turn that swaps the sides makes a 1920 by 1080 frame 1080 by 1920; the plane sizes in the
  // loop stay those of the source, which turnPixels reads.
  const int width = turn.swapsSides() ? frame.height : frame.width;
  const int height = turn.swapsSides() ? frame.width : frame.height;
  auto picture = std::make_unique<PictureData>(width, height, PictureCopier::displayFormatFor(format));
  if (!picture->isAllocated()) return nullptr;
  for (int plane = 0; plane < 3; ++plane) {
    // The chroma planes are half as wide and high, rounded up.
    const int planeWidth = plane == 0 ? frame.width : (frame.width + 1) / 2;
    const int planeHeight = plane == 0 ? frame.height : (frame.height + 1) / 2;
    platform::turnPixels(planes[plane], linesizes[plane], planeWidth, planeHeight, 1, turn, picture->plane(plane),
                         picture->linesize()[plane]);
  }
  return picture;
}

}  // namespace tandor
