#include "session/framebuffer/readers/JpegImage.h"

#include <turbojpeg.h>

#include <memory>

namespace tandor {

std::optional<JpegImage> JpegImage::decode(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::nullopt;
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  // Only calls that every TurboJPEG copy in a process offers (a linked LibVNCServer carries an
  // older one), so that all of them come from the same copy.
  int width = 0, height = 0, subsampling = 0;
  auto* data = const_cast<unsigned char*>(bytes.data());
  auto size = static_cast<unsigned long>(bytes.size());
  if (tjDecompressHeader2(handle.get(), data, size, &width, &height, &subsampling) != 0) return std::nullopt;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxPixels) return std::nullopt;
  JpegImage image{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  if (tjDecompress2(handle.get(), data, size, image.rgb.data(), width, width * 3, height, TJPF_RGB, 0) != 0) {
    return std::nullopt;
  }
  return image;
}

}  // namespace tandor
