#pragma once
// A view backed by an OpenGL ES drawable: what its subclass draws goes into a colour render
// buffer whose storage the view allocates at the view's size in pixels (points times the
// content scale), and the drawn pixels can be read back. On screen the view shows what it
// last presented. What the screen shows of it is read back in the screen's own layout
// (ScreenImage), so that drawing it on the screen is a plain copy.
#include <atomic>
#include <memory>

#include "platform/ui/RGBAImage.h"
#include "platform/ui/ScreenImage.h"
#include "platform/ui/View.h"

namespace platform {

class GLView : public View {
 public:
  explicit GLView(Rect frame = {}) : View(frame) {}

  double contentScaleFactor() const { return contentScaleFactor_; }
  void setContentScaleFactor(double scale) { contentScaleFactor_ = scale; }
  // How often the drawable was presented; any thread may ask while another one draws.
  long presentedCount() const { return presentedCount_.load(); }
  // What the view shows, at its size in pixels, rows top first; empty when it shows nothing.
  // May wait for the drawing under way.
  virtual RGBAImage lastPictureRGBA() const { return {}; }
  // What the screen shows of the view, without waiting for any drawing: the pixels last read
  // back, which may be a picture behind (nullptr before any). Main thread.
  virtual std::shared_ptr<const ScreenImage> shownPicture() const { return nullptr; }
  // What shownPicture answers now, without asking for a newer picture. Main thread.
  virtual std::shared_ptr<const ScreenImage> currentShownPicture() const { return nullptr; }
  // Makes shownPicture the view's latest picture, waiting for it. Main thread.
  virtual void updateShownPicture() {}
  // updateShownPicture for every GL view in `root`'s tree, for an exact picture of the screen.
  static void updateShownPictures(View& root);
  // Draws the shown picture (see shownPicture) over the background.
  void draw(Canvas& canvas) const override;
  // An opaque shown picture covers the bounds.
  Rect opaqueArea() const override;
  // The shown picture, asked for as draw() asks for it, when it is opaque.
  std::optional<PlainPicture> plainPicture() const override;

 protected:
  // The view's current size in pixels (points times the content scale), at least 1 x 1.
  void drawablePixelSize(int& pixelWidth, int& pixelHeight) const;
  // Gives the bound render buffer RGBA storage of that size; false when the graphics system
  // refuses. Touches no view state, so it may run on a render thread.
  static bool renderbufferStorage(int pixelWidth, int pixelHeight);
  // Hands the drawing to the display: here, waits until the drawing has finished. It may run
  // on a render thread, so it leaves the screen model alone: whoever hands the view a picture
  // marks it for redrawing on the main thread.
  void presentRenderbuffer();
  // Reads `width` x `height` pixels from the lower-left corner of the bound frame buffer and
  // answers them upright (the frame buffer's first row is the bottom row).
  static RGBAImage readPixels(int width, int height);
  // Reads `width` x `height` pixels from the lower-left corner of the bound frame buffer into
  // `image`, opaque, in the screen's layout, keeping the frame buffer's row order: its first
  // row (the bottom one) becomes the image's top row. A view that draws its picture upside
  // down for the screen gets it upright with no pass over the pixels. `image`'s storage is
  // used again when it is large enough.
  static void readScreenPixels(int width, int height, ScreenImage& image);

 private:
  double contentScaleFactor_ = 1.0;
  std::atomic<long> presentedCount_{0};
};

}  // namespace platform
