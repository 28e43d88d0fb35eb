/*
 * Compresses rows of pixels to a JPEG in memory with libjpeg-turbo, then writes the bytes to the
 * path, so a picture that cannot be encoded leaves an existing file untouched.
 */
#include "platform/media/JpegWriting.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string_view>

#include "platform/foundation/Files.h"

namespace platform {

bool writeJpeg(const PixelRows& picture, double quality, const std::filesystem::path& path, bool atomically) {
  if (!picture.data || picture.width <= 0 || picture.height <= 0) return false;
  tjhandle compressor = tjInitCompress();
  if (!compressor) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  // 0.8 becomes 80; 0 becomes 1 and 1.5 becomes 100, as the library takes 1 to 100.
  int tjQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  const bool encoded = tjCompress2(compressor, picture.data, picture.width, picture.stride, picture.height,
                                   picture.layout == PixelLayout::RGB ? TJPF_RGB : TJPF_RGBA, &jpeg, &jpegSize,
                                   TJSAMP_420, tjQuality, 0) == 0;
  bool written = false;
  if (encoded) {
    std::string_view bytes(reinterpret_cast<const char*>(jpeg), jpegSize);
    if (atomically) {
      written = writeFileAtomically(path, bytes);
    } else {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      written = static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
    }
  }
  // tjCompress2 allocated this buffer and `bytes` only points into it, so it is freed after the
  // writing; null is fine too.
  tjFree(jpeg);
  tjDestroy(compressor);
  return written;
}

}  // namespace platform
