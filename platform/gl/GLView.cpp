#include "platform/gl/GLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"

namespace platform {

void GLView::drawablePixelSize(int& pixelWidth, int& pixelHeight) const {
  pixelWidth = std::max(1, static_cast<int>(std::lround(frame().width() * contentScaleFactor_)));
  pixelHeight = std::max(1, static_cast<int>(std::lround(frame().height() * contentScaleFactor_)));
}

bool GLView::renderbufferStorage(int pixelWidth, int pixelHeight) {
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, pixelWidth, pixelHeight);
  return glGetError() == GL_NO_ERROR;
}

void GLView::presentRenderbuffer() {
  glFinish();
  ++presentedCount_;
}

void GLView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (auto picture = shownPicture()) canvas.drawPixels(*picture, bounds());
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
    std::swap_ranges(image.pixels.begin() + top * rowBytes, image.pixels.begin() + (top + 1) * rowBytes,
                     image.pixels.begin() + bottom * rowBytes);
  }
  return image;
}

}  // namespace platform
