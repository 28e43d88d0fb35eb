/*
 * Builds images from bytes, files or resource names by reading only the header for the size, and
 * puts off decoding until the pixels are asked for. The factories go through pixelSize, which
 * tries each format's header reader and refuses pictures over the limit, so an image can exist
 * whose body later fails to decode. The first call of pixels() swaps the encoded bytes for decoded
 * pixels. Stretchable and tinted variants are new objects, and the source keeps its look.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/ui/ImageDecoding.h"

namespace platform {
namespace {
// The caller checks that at + bytes lies within the data. The bytes 00 00 01 2C give 300.
std::uint32_t bigEndian(const Data& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | b[at + i];
  return v;
}

std::optional<Size> pngSize(const Data& b) {
  static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The 24 bytes are the signature (8), the first chunk's length and type (4 each), and the width
  // and height (4 each).
  if (b.size() < 24 || !std::equal(signature, signature + 8, b.begin())) return std::nullopt;
  if (bigEndian(b, 12, 4) != 0x49484452) return std::nullopt;  // "IHDR" comes first
  return Size{static_cast<double>(bigEndian(b, 16, 4)), static_cast<double>(bigEndian(b, 20, 4))};
}

// Walks from marker to marker until a frame header gives the size. Each step first checks that the
// marker and its length field are there, so a header cut short ends in nullopt.
std::optional<Size> jpegSize(const Data& b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= b.size()) {
    if (b[at] != 0xFF) return std::nullopt;
    std::uint8_t marker = b[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    std::uint32_t length = bigEndian(b, at + 2, 2);
    if (length < 2) return std::nullopt;
    // 0xC4, 0xC8 and 0xCC lie within the range of frame markers but do not start a frame, so they
    // are stepped over like other segments.
    bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (at + 9 > b.size()) return std::nullopt;
      // A frame header holds the height before the width, after the length and one byte of sample
      // precision.
      return Size{static_cast<double>(bigEndian(b, at + 7, 2)), static_cast<double>(bigEndian(b, at + 5, 2))};
    }
    // The length counts its own two bytes but not the marker's two: a segment of length 16 at
    // offset 2 puts the next marker at 20.
    at += 2 + length;
  }
  return std::nullopt;
}

// GIF: "GIF87a" or "GIF89a", then the screen's width and height, little-endian.
std::optional<Size> gifSize(const Data& b) {
  if (b.size() < 10 ||
      !(std::equal(b.begin(), b.begin() + 6, "GIF87a") || std::equal(b.begin(), b.begin() + 6, "GIF89a"))) {
    return std::nullopt;
  }
  // The low byte comes first: 0x40 0x01 is 64 + 256 = 320.
  return Size{static_cast<double>(b[6] | (b[7] << 8)), static_cast<double>(b[8] | (b[9] << 8))};
}
}  // namespace

std::optional<Size> Image::pixelSize(const Data& bytes) {
  auto size = pngSize(bytes);
  if (!size) size = gifSize(bytes);
  if (!size) size = jpegSize(bytes);
  // The product is taken in doubles, where two 32-bit sides cannot overflow. 4096 x 4096 just
  // passes, 4097 x 4096 does not.
  if (size && size->width * size->height > static_cast<double>(kMaxDecodedImagePixels)) return std::nullopt;
  return size;
}

std::shared_ptr<Image> Image::withData(const Data& bytes) {
  auto size = pixelSize(bytes);
  return size ? std::shared_ptr<Image>(new Image(*size, {}, bytes)) : nullptr;
}

std::shared_ptr<Image> Image::withContentsOfFile(const std::filesystem::path& path) {
  auto bytes = readFile(path);
  auto size = bytes ? pixelSize(*bytes) : std::nullopt;
  return size ? std::shared_ptr<Image>(new Image(*size, path.filename().string(), std::move(*bytes))) : nullptr;
}

const RGBAImage& Image::pixels() const {
  if (!pixels_) {
    // The result is kept even when it is empty, so bytes that do not decode are neither tried nor
    // logged again.
    pixels_ = decodeImage(bytes_);
    if (pixels_->isEmpty())
      logWarning("image " + (name_.empty() ? std::string("from data") : name_) + " does not decode");
    bytes_ = Data();
  }
  return *pixels_;
}

std::shared_ptr<Image> Image::stretchableImageWithLeftCapWidthTopCapHeight(int leftCap, int topCap) const {
  // The copy takes along whatever the source holds at this time: the encoded bytes, to decode on
  // its own, or the pixels already decoded.
  std::shared_ptr<Image> copy(new Image(*this));
  copy->leftCap_ = std::max(0, leftCap);
  copy->topCap_ = std::max(0, topCap);
  return copy;
}

std::shared_ptr<Image> Image::tinted(Color color) const {
  RGBAImage shape = pixels();
  auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  for (std::size_t i = 0; i + 3 < shape.pixels.size(); i += 4) {
    shape.pixels[i] = channel(color.red);
    shape.pixels[i + 1] = channel(color.green);
    shape.pixels[i + 2] = channel(color.blue);
    // The opacities multiply: a pixel of 128 under a colour of alpha 0.5 becomes 64.
    shape.pixels[i + 3] =
        static_cast<std::uint8_t>(std::lround(shape.pixels[i + 3] * std::clamp(color.alpha, 0.0f, 1.0f)));
  }
  // The copy has no encoded bytes. Its pixels are set right here, so pixels() never tries to
  // decode it.
  std::shared_ptr<Image> copy(new Image(size_, name_, Data()));
  copy->pixels_ = std::move(shape);
  copy->leftCap_ = leftCap_;
  copy->topCap_ = topCap_;
  return copy;
}

std::shared_ptr<Image> Image::named(const std::string& name) {
  // The last dot parts name and extension, so "a.b.png" is looked up as "a.b" and "png".
  auto dot = name.rfind('.');
  if (dot == std::string::npos) return nullptr;
  auto path = AppFolders::resourcePath(name.substr(0, dot), name.substr(dot + 1));
  if (path.empty()) return nullptr;
  auto image = withContentsOfFile(path);
  if (image) image->name_ = name;
  return image;
}

}  // namespace platform
