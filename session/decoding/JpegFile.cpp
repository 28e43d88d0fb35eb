#include "session/decoding/JpegFile.h"

#include <turbojpeg.h>

#include <string_view>

#include "platform/foundation/Files.h"

namespace tandor {

namespace {
constexpr int kJpegQuality = 10;  // of 100
}

bool writeJpegFile(const platform::RGBAImage& image, const std::filesystem::path& path) {
  if (image.pixels.empty()) return false;
  tjhandle compressor = tjInitCompress();
  if (!compressor) return false;
  unsigned char* jpeg = nullptr;
  unsigned long jpegSize = 0;
  const bool encoded = tjCompress2(compressor, image.pixels.data(), image.width, image.width * 4, image.height,
                                   TJPF_RGBA, &jpeg, &jpegSize, TJSAMP_420, kJpegQuality, 0) == 0;
  bool written = false;
  if (encoded) {
    written = platform::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(jpeg), jpegSize));
  }
  tjFree(jpeg);
  tjDestroy(compressor);
  return written;
}

}  // namespace tandor
