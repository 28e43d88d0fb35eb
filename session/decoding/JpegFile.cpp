#include "session/decoding/JpegFile.h"

#include <turbojpeg.h>

#include <string_view>

#include "platform/foundation/Files.h"

namespace tandor {

bool writeJpegFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int pitch, int height,
                   JpegPixelLayout layout, int quality) {
  if (!pixels || width <= 0 || height <= 0) return false;
  tjhandle compressor = tjInitCompress();
  if (!compressor) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  const bool encoded = tjCompress2(compressor, pixels, width, pitch, height,
                                   layout == JpegPixelLayout::RGB ? TJPF_RGB : TJPF_RGBA, &jpeg, &jpegSize, TJSAMP_420,
                                   quality, 0) == 0;
  bool written = false;
  if (encoded) {
    written = platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(jpeg), jpegSize));
  }
  tjFree(jpeg);
  tjDestroy(compressor);
  return written;
}

}  // namespace tandor
