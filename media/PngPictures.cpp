/*
 * Encodes pictures as PNG in memory through cairo. pngOfPicture repacks RGB or RGBA bytes into a
 * cairo image surface and hands it to pngOfSurface, which gathers the encoder's output in a
 * string.
 */
#include "media/PngPictures.h"

#include <cairo.h>

#include <cstdint>
#include <memory>

namespace tandor {

namespace {

// Cairo may call this many times for one image, so each piece is appended; closure is the string
// in pngOfSurface.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::optional<std::string> pngOfSurface(cairo_surface_t* surface) {
  std::string bytes;
  if (cairo_surface_write_to_png_stream(surface, appendBytes, &bytes) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return bytes;
}

std::optional<std::string> pngOfPicture(const platform::Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  const bool alpha = picture.layout == platform::PixelLayout::RGBA;
  // The deleter releases the surface on every return path. Cairo reports a failed creation through
  // the surface's status, not through null.
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, picture.width, picture.height),
      cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  cairo_surface_flush(surface.get());
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int targetStride = cairo_image_surface_get_stride(surface.get());
  const int step = alpha ? 4 : 3;
  // Cairo keeps native-endian 32-bit words, alpha premultiplied.
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* from = picture.bytes.data() + static_cast<std::size_t>(y) * picture.stride;
    auto* to = reinterpret_cast<std::uint32_t*>(target + static_cast<std::size_t>(y) * targetStride);
    for (int x = 0; x < picture.width; ++x, from += step) {
      std::uint32_t a = alpha ? from[3] : 255;
      // Adding 127 rounds to the nearest value: 201 at alpha 128 gives 101, where plain division
      // would give 100. At alpha 255 the colour is unchanged.
      auto premultiplied = [a](std::uint32_t c) { return (c * a + 127) / 255; };
      to[x] = (a << 24) | (premultiplied(from[0]) << 16) | (premultiplied(from[1]) << 8) | premultiplied(from[2]);
    }
  }
  // Cairo has to be told that its pixels were written directly before it uses the surface again.
  cairo_surface_mark_dirty(surface.get());
  return pngOfSurface(surface.get());
}

}  // namespace tandor
