/*
 * Refuses an empty picture, then passes the pixel rows to the platform's JPEG writer at one fixed
 * quality.
 */
#include "session/decoding/JpegFile.h"

#include "platform/media/JpegWriting.h"

namespace tandor {

namespace {
constexpr double kJpegQuality = 0.1;
}

bool writeJpegFile(const platform::RGBAImage& image, const std::filesystem::path& path) {
  if (image.isEmpty()) return false;
  return platform::writeJpeg(platform::pixelRowsOf(image), kJpegQuality, path, true);
}

}  // namespace tandor
