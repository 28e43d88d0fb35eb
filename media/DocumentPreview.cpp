/*
 * Describes the picture as rows of four bytes a pixel and hands them to the JPEG writer, after
 * turning an empty picture away.
 */
#include "media/DocumentPreview.h"

#include "platform/media/JpegWriting.h"

namespace tandor {

bool writeDocumentPreview(const platform::RGBAImage& picture, const std::string& path, double quality) {
  if (picture.isEmpty()) return false;
  platform::PixelRows rows{picture.pixels.data(), picture.width, picture.height, picture.width * 4,
                           platform::PixelLayout::RGBA};
  return platform::writeJpeg(rows, quality, path, true);
}

}  // namespace tandor
