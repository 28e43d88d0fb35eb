#pragma once
// A buffer for one picture of a fixed width, height and pixel format: the library's plane
// pointers and line sizes over planes that the library allocates, rows aligned for its vector
// code (a row's padding lies beyond the picture's width). Never resized; a decoder that meets a
// new size allocates a new buffer. Or a decoded frame's own planes, held by reference while the
// picture lives, so that a decoded picture reaches the screen without a copy.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" {
#include <libavutil/pixfmt.h>
}

struct AVFrame;

namespace tandor {

class PictureData {
 public:
  PictureData(int width, int height, AVPixelFormat format = AV_PIX_FMT_RGB24);
  ~PictureData();
  // Takes over the reference to `frame`'s planes, leaving the frame empty; nullptr for a frame
  // without planes. The decoder never writes into planes that are still referenced.
  static std::unique_ptr<PictureData> holding(AVFrame& frame);
  PictureData(const PictureData&) = delete;
  PictureData& operator=(const PictureData&) = delete;

  // The bytes that the planes of such a picture take (0 for a size or format without pictures).
  static std::size_t byteSize(int width, int height, AVPixelFormat format);

  // False when the planes could not be allocated; such a picture must not be used.
  bool isAllocated() const { return data_[0] != nullptr; }
  bool matches(int width, int height, AVPixelFormat format) const {
    return width == width_ && height == height_ && format == format_;
  }

  int width() const { return width_; }
  int height() const { return height_; }
  AVPixelFormat format() const { return format_; }
  std::uint8_t** data() { return data_.data(); }
  std::uint8_t* plane(int index) const { return data_[index]; }
  const int* linesize() const { return linesize_.data(); }
  int* linesize() { return linesize_.data(); }

 private:
  int width_;
  int height_;
  AVPixelFormat format_;
  std::array<std::uint8_t*, 4> data_{};
  std::array<int, 4> linesize_{};
  AVFrame* frame_ = nullptr;  // the frame whose planes these are, if any
};

}  // namespace tandor
