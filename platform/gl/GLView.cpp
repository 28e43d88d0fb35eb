/*
 * Sizes, presents and reads back a view's GL drawing, and puts the resulting picture on the
 * screen. The drawing goes into a render buffer, and readPixels or readScreenPixels then copies
 * the bound frame buffer into memory. On the screen side, draw and plainPicture use whatever
 * picture a subclass's shownPicture answers. The GL functions act on what is bound in the context
 * current on the calling thread, so binding comes first.
 */
#include "platform/gl/GLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/ui/Canvas.h"

namespace platform {

void GLView::drawablePixelSize(int& pixelWidth, int& pixelHeight) const {
  // Rounded to the nearest pixel: 100.5 points at scale 1.5 are 150.75, so 151. An empty frame
  // still gives 1.
  pixelWidth = std::max(1, static_cast<int>(std::lround(frame().width() * contentScaleFactor_)));
  pixelHeight = std::max(1, static_cast<int>(std::lround(frame().height() * contentScaleFactor_)));
}

bool GLView::renderbufferStorage(int pixelWidth, int pixelHeight) {
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, pixelWidth, pixelHeight);
  return glGetError() == GL_NO_ERROR;
}

void GLView::presentRenderbuffer() {
  // The count goes up only once glFinish has returned, so whoever sees a new count knows the
  // drawing is complete.
  glFinish();
  ++presentedCount_;
}

void GLView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (auto picture = shownPicture()) canvas.drawScreenImage(*picture, bounds());
}

Rect GLView::opaqueArea() const {
  // Uses currentShownPicture, so that asking for the covered area does not request a newer
  // picture.
  auto picture = currentShownPicture();
  return picture && picture->opaque && !picture->isEmpty() ? bounds() : View::opaqueArea();
}

std::optional<View::PlainPicture> GLView::plainPicture() const {
  auto picture = shownPicture();
  if (!picture || picture->isEmpty() || !picture->opaque) return std::nullopt;
  return PlainPicture{std::move(picture), bounds()};
}

void GLView::updateShownPictures(View& root) {
  if (auto* view = dynamic_cast<GLView*>(&root)) view->updateShownPicture();
  for (const auto& subview : root.subviews()) updateShownPictures(*subview);
}

RGBAImage GLView::readPixels(int width, int height) {
  RGBAImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  image.pixels.resize(rowBytes * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  // Turned upright in place: a second buffer of the whole picture would cost as much again.
  for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    // With 3 rows, rows 0 and 2 trade places and row 1 stays.
    std::swap_ranges(image.pixels.begin() + top * rowBytes, image.pixels.begin() + (top + 1) * rowBytes,
                     image.pixels.begin() + bottom * rowBytes);
  }
  return image;
}

namespace {
// Whether the context reads pixels as B, G, R, A bytes: the screen's layout on a
// little-endian machine. Asked once: every context comes from the same driver.
bool readsBGRA() {
  if constexpr (std::endian::native != std::endian::little) return false;
  static const bool bgra = [] {
    // The first call needs a current context: glGetString answers null without one, and that false
    // would be kept for the process.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_EXT_read_format_bgra");
  }();
  return bgra;
}
}  // namespace

void GLView::readScreenPixels(int width, int height, ScreenImage& image) {
  image.width = std::max(width, 0);
  image.height = std::max(height, 0);
  image.opaque = true;
  const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
  image.pixels.resize(count);
  if (count == 0) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (readsBGRA()) {
    glReadPixels(0, 0, width, height, GL_BGRA_EXT, GL_UNSIGNED_BYTE, image.pixels.data());
    return;
  }
  // R, G, B, A bytes, each pixel turned into a native word where it lies.
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
  for (std::uint32_t& word : image.pixels) {
    std::uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    // Bytes 10 20 30 hex become 0xFF102030; the alpha read is dropped, matching the opaque flag.
    word = 0xFF000000u | std::uint32_t(bytes[0]) << 16 | std::uint32_t(bytes[1]) << 8 | bytes[2];
  }
}

}  // namespace platform
