#pragma once
// A view backed by an OpenGL ES drawable: what its subclass draws goes into a colour render
// buffer whose storage the view allocates at the view's size in pixels (points times the
// content scale), and the drawn pixels can be read back.
#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// Pixels read back from a drawable: rows top first, 4 bytes per pixel (R, G, B, A).
struct RGBAImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

class GLView : public View {
 public:
  explicit GLView(Rect frame = {}) : View(frame) {}

  double contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(double scale) { contentScaleFactor_ = scale; }
  // How often the drawable was presented; any thread may ask while another one draws.
  long presentedCount() const { return presentedCount_.load(); }

 protected:
  // Gives the bound render buffer RGBA storage of the view's current size in pixels and
  // answers that size; false when the graphics system refuses.
  bool renderbufferStorageFromDrawable(int& pixelWidth, int& pixelHeight);
  // Hands the drawing to the display: here, waits until the drawing has finished.
  void presentRenderbuffer();
  // Reads `width` x `height` pixels from the lower-left corner of the bound frame buffer and
  // answers them upright (the frame buffer's first row is the bottom row).
  static RGBAImage readPixels(int width, int height);

 private:
  double contentScaleFactor_ = 1.0;
  std::atomic<long> presentedCount_{0};
};

}  // namespace platform
