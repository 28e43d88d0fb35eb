#include "session/framebuffer/readers/JpegDecoder.h"

#include <turbojpeg.h>

namespace tandor {

// Only calls that every TurboJPEG copy in a process offers (a linked LibVNCServer carries an
// older one), so that all of them come from the same copy.
JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
  if (handle_) tjDestroy(handle_);
}

std::optional<JpegDecoder::Size> JpegDecoder::imageSize(std::span<const std::uint8_t> bytes) {
  if (!handle_ || bytes.empty()) return std::nullopt;
  int width = 0, height = 0, subsampling = 0;
  if (tjDecompressHeader2(handle_, const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                          &width, &height, &subsampling) != 0) {
    return std::nullopt;
  }
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return std::nullopt;
  return Size{width, height};
}

bool JpegDecoder::decode(std::span<const std::uint8_t> bytes, std::uint8_t* rows, int pitch, Layout layout) {
  auto size = imageSize(bytes);
  if (!size) return false;
  const int format = layout == Layout::RGB ? TJPF_RGB : TJPF_BGRX;
  // The library's fast inverse transform and chroma upsampling: a remote screen's pictures are
  // refreshed constantly, and the difference is within what the lossy encoding already costs.
  return tjDecompress2(handle_, const_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
                       rows, size->width, pitch, size->height, format, TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE) == 0;
}

}  // namespace tandor
