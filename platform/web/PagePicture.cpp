#include "platform/web/PagePicture.h"

#include <png.h>

#include <optional>

#include "platform/foundation/Base64.h"
#include "platform/ui/ImageDecoding.h"

namespace platform {

namespace {

// Larger pictures are refused rather than decoded (the engine sends the view's size).
constexpr png_uint_32 kMaxPixels = 1u << 25;

// The engine streams a PNG picture at every paint of the page: it is read straight into
// straight-alpha RGBA, without the general decoder's detour through premultiplied colours
// and back, which costs more than the read itself at a page's size. nullopt for bytes that are
// no PNG; an empty image for a PNG that cannot be read or is too large.
std::optional<RGBAImage> decodePNGPicture(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) return std::nullopt;
  if (png.width == 0 || png.height == 0 || png.width > kMaxPixels / png.height) {
    png_image_free(&png);
    return RGBAImage{};
  }
  png.format = PNG_FORMAT_RGBA;
  RGBAImage image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) return RGBAImage{};
  return image;
}

}  // namespace

RGBAImage decodePagePicture(std::string_view encoded) {
  auto bytes = base64::decodeToString(encoded);
  if (!bytes) return {};
  if (auto picture = decodePNGPicture(*bytes)) return std::move(*picture);
  return decodeImage(Data(bytes->begin(), bytes->end()));
}

}  // namespace platform
