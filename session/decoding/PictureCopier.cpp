/*
 * Brings a decoded frame into a buffer of the same size, either as a straight plane copy or
 * through a scaler context that the copier owns. The context is kept between calls, so a run of
 * frames with one size and format sets it up once. As copy replaces it in place, one copier must
 * not serve two threads at a time.
 */
#include "session/decoding/PictureCopier.h"

#include "platform/media/ScreenPictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace tandor {

PictureCopier::PictureCopier(int scalerFlags) : scalerFlags_(scalerFlags ? scalerFlags : SWS_BILINEAR) {}

PictureCopier::~PictureCopier() { sws_freeContext(scaler_); }

bool PictureCopier::isDrawableYUV(AVPixelFormat format) {
  return platform::ScreenPictureConverter::readsFormat(format);
}

AVPixelFormat PictureCopier::displayFormatFor(AVPixelFormat format) {
  return isDrawableYUV(format) ? format : AV_PIX_FMT_YUV420P;
}

bool PictureCopier::copy(const AVFrame& frame, PictureData& picture) {
  if (!frame.data[0] || !picture.isAllocated()) return false;
  if (frame.width != picture.width() || frame.height != picture.height()) return false;
  auto source = static_cast<AVPixelFormat>(frame.format);
  if (source == picture.format()) {
    // The cast adds const to the plane pointers, which C++ does not do implicitly for a pointer to
    // pointers.
    av_image_copy(picture.data(), picture.linesize(), const_cast<const std::uint8_t**>(frame.data), frame.linesize,
                  source, frame.width, frame.height);
    return true;
  }
  // Returns the old context while the parameters match; otherwise it frees that one and makes
  // another, so the result must replace scaler_.
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, source, picture.width(), picture.height(),
                                 picture.format(), scalerFlags_, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, picture.data(), picture.linesize());
  return true;
}

}  // namespace tandor
