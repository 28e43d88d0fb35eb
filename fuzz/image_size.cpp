// Pictures from pages and storage services: the size read from a PNG, GIF or JPEG header, and
// the pixels decoded from the same bytes. Neither may fail on any bytes, and decoded pixels
// fill the picture's rows exactly.
#include <cstdlib>

#include "fuzz/FuzzInput.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const platform::Data bytes(data, data + size);
  const auto header = platform::Image::pixelSize(bytes);
  if (header && (header->width < 0 || header->height < 0)) std::abort();
  const auto picture = platform::decodeImage(bytes);
  if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height * 4) std::abort();
  return 0;
}
