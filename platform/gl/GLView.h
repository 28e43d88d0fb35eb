#pragma once
// A view backed by an OpenGL ES drawable: what its subclass draws goes into a colour render
// buffer whose storage the view allocates at the view's size in pixels (points times the
// content scale), and the drawn pixels can be read back. On screen the view shows what it
// last presented.
#include "platform/ui/RGBAImage.h"
#include "platform/ui/View.h"

namespace platform {

class GLView : public View {
 public:
  explicit GLView(Rect frame = {}) : View(frame) {}

  double contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(double scale) { contentScaleFactor_ = scale; }
  // How often the drawable was presented.
  long presentedCount() const { return presentedCount_; }
  // What the view shows, at its size in pixels, rows top first; empty when it shows nothing.
  virtual RGBAImage lastPictureRGBA() const { return {}; }
  void draw(Canvas& canvas) const override;

 protected:
  // Gives the bound render buffer RGBA storage of the view's current size in pixels and
  // answers that size; false when the graphics system refuses.
  bool renderbufferStorageFromDrawable(int& pixelWidth, int& pixelHeight);
  // Hands the drawing to the display: waits until the drawing has finished, and marks the
  // view for redrawing.
  void presentRenderbuffer();
  // Reads `width` x `height` pixels from the lower-left corner of the bound frame buffer and
  // answers them upright (the frame buffer's first row is the bottom row).
  static RGBAImage readPixels(int width, int height);

 private:
  double contentScaleFactor_ = 1.0;
  long presentedCount_ = 0;
};

}  // namespace platform
