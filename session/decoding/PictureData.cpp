/*
 * Owns a picture's planes in one of two ways: a block allocated here, or a reference to a decoded
 * frame's buffers. Whether frame_ is set tells the destructor which applies, while the plane
 * pointers and line sizes read the same in both.
 */
#include "session/decoding/PictureData.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
}

namespace tandor {

namespace {
// Rows start on this boundary: the scaler's vector code stores to aligned addresses.
constexpr int kRowAlignment = 32;
}  // namespace

PictureData::PictureData(int width, int height, AVPixelFormat format)
    : width_(width), height_(height), format_(format) {
  if (width <= 0 || height <= 0) return;
  if (av_image_alloc(data_.data(), linesize_.data(), width, height, format, kRowAlignment) < 0) {
    data_.fill(nullptr);
    linesize_.fill(0);
  }
}

PictureData::~PictureData() {
  if (frame_ != nullptr) {
    av_frame_free(&frame_);
  } else {
    // The planes share one allocation that starts at the first, so freeing that pointer releases
    // them together; null is accepted.
    av_freep(&data_[0]);
  }
}

std::unique_ptr<PictureData> PictureData::holding(AVFrame& frame) {
  // Without a buffer reference there is nothing to take over that would keep the planes alive.
  if (frame.data[0] == nullptr || frame.buf[0] == nullptr) return nullptr;
  // A size of zero makes the constructor skip its allocation; the real size follows from the
  // frame.
  auto picture = std::make_unique<PictureData>(0, 0, static_cast<AVPixelFormat>(frame.format));
  picture->frame_ = av_frame_alloc();
  if (picture->frame_ == nullptr) return nullptr;
  av_frame_move_ref(picture->frame_, &frame);
  picture->width_ = picture->frame_->width;
  picture->height_ = picture->frame_->height;
  for (std::size_t plane = 0; plane < picture->data_.size(); ++plane) {
    picture->data_[plane] = picture->frame_->data[plane];
    picture->linesize_[plane] = picture->frame_->linesize[plane];
  }
  return picture;
}

std::size_t PictureData::byteSize(int width, int height, AVPixelFormat format) {
  if (width <= 0 || height <= 0) return 0;
  // Uses the constructor's alignment, so row padding is counted too.
  int size = av_image_get_buffer_size(format, width, height, kRowAlignment);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace tandor
