#include "session/decoding/PictureData.h"

extern "C" {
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

PictureData::~PictureData() { av_freep(&data_[0]); }

std::size_t PictureData::byteSize(int width, int height, AVPixelFormat format) {
  if (width <= 0 || height <= 0) return 0;
  int size = av_image_get_buffer_size(format, width, height, kRowAlignment);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace tandor
