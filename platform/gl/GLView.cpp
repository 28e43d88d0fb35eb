#include "platform/gl/GLView.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/Canvas.h"

namespace platform {

bool GLView::renderbufferStorageFromDrawable(int& pixelWidth, int& pixelHeight) {
  pixelWidth = std::max(1, static_cast<int>(std::lround(frame().width() * contentScaleFactor_)));
  pixelHeight = std::max(1, static_cast<int>(std::lround(frame().height() * contentScaleFactor_)));
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, pixelWidth, pixelHeight);
  return glGetError() == GL_NO_ERROR;
}

void GLView::presentRenderbuffer() {
  glFinish();
  ++presentedCount_;
  setNeedsDisplay();
}

void GLView::draw(Canvas& canvas) const {
  View::draw(canvas);
  canvas.drawPixels(lastPictureRGBA(), bounds());
}

RGBAImage GLView::readPixels(int width, int height) {
  RGBAImage image;
  if (width <= 0 || height <= 0) return image;
  image.width = width;
  image.height = height;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomUp(rowBytes * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  image.pixels.resize(bottomUp.size());
  for (int row = 0; row < height; ++row) {
    std::memcpy(image.pixels.data() + row * rowBytes, bottomUp.data() + (height - 1 - row) * rowBytes, rowBytes);
  }
  return image;
}

}  // namespace platform
