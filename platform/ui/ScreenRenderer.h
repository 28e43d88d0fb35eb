#pragma once
// Draws the screen into an image: the key window's view tree, then the layers above it (the
// keyboard when it is up, the status bar, alerts and action sheets over a dimmed screen). Each
// frame lays out what asked for it and redraws only the areas that changed since the last
// one; nothing at all when nothing did. Where a view covers those areas with opaque pixels (a
// session's picture), they are not cleared first and nothing under that view is drawn. Main
// thread only.
//
// Where such a view shows a picture pixel for pixel (a session's video filling the screen), the
// picture is not even copied: the update takes those pixels straight from it (drawnParts), and
// draws into the image only what other views draw over it (a pointer). The image keeps the
// picture until something else needs its pixels there (a later update drawing over them, or a
// reader of the whole image).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeptDrawing.h"
#include "platform/ui/ScreenImage.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Canvas;
class View;
class Window;
struct ScreenCover;

class ScreenRenderer {
 public:
  struct Pixel {
    int red = 0, green = 0, blue = 0, alpha = 0;
  };

  // An image of `size` points at `scale` pixels per point.
  ScreenRenderer(Size size, double scale);
  ~ScreenRenderer();
  ScreenRenderer(const ScreenRenderer&) = delete;
  ScreenRenderer& operator=(const ScreenRenderer&) = delete;

  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  double scale() const { return scale_; }

  // One frame of `window` (nullptr: an empty screen). Answers whether anything was drawn.
  bool update(Window* window);
  // The areas the last update drew, in pixels.
  const std::vector<Rect>& drawnRects() const { return drawnRects_; }
  // Pixels in premultiplied, native-endian ARGB words, rows `stride` bytes apart; the word at
  // `data` is the screen's pixel at `origin`.
  struct Pixels {
    const unsigned char* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    Point origin;
  };
  // What the last update drew, in parts to be copied in order, each read where it lies: the
  // screen's image, or the picture shown as it is. Valid until the next update.
  struct DrawnPart {
    Rect rect;  // in the screen's pixels
    Pixels pixels;
  };
  std::vector<DrawnPart> drawnParts() const;
  // The whole screen's image (a picture shown as it is is copied into it first).
  Pixels wholeScreen() const;

  Pixel pixelAt(int x, int y) const;
  // The image as a PNG file, written atomically.
  bool writePNG(const std::filesystem::path& path) const;

 private:
  // What the layers above the window show; when it changes, the whole screen is redrawn.
  struct Layers {
    Window* window = nullptr;
    std::vector<const void*> modals;
    std::vector<AlertView::Content> alerts;
    bool keyboard = false;
    Rect keyboardFrame;
    const View* accessory = nullptr;
    bool statusBar = false;
    bool networkActivity = false;
    bool operator==(const Layers&) const = default;
  };
  static Layers currentLayers(Window* window);
  void drawLayers(Canvas& canvas, const Layers& layers) const;
  // A picture the screen shows as it is, where (in pixels), and the areas where views are drawn
  // over it (there the image holds the truth).
  struct ShownAsIs {
    std::shared_ptr<const ScreenImage> picture;
    Rect placed;
    std::vector<Rect> drawnOver;
  };
  // Draws the window's tree and the layers into the image within `areas` (nullptr: everywhere),
  // leaving out what the end of `cover` hides.
  void draw(Window* window, std::span<const View* const> cover, const std::vector<Rect>* areas);
  // The image as it is, without settling.
  Pixels image() const;
  // The picture that can show every drawn area as it is, when there is one.
  std::optional<ShownAsIs> pictureShownAsIs(const ScreenCover& cover, const Layers& layers) const;
  // Copies the picture shown as it is into the image.
  void settle() const;

  Size size_;
  double scale_;
  int pixelWidth_;
  int pixelHeight_;
  cairo_surface_t* surface_;
  // The picture whose pixels the image lacks until settled; the image holds it, so it stays
  // as it was.
  mutable std::optional<ShownAsIs> shownAsIs_;
  bool drawnOnce_ = false;
  Layers layers_;
  // A visible alert's drawing, kept while the alert shows the same content: a session's
  // pictures under it then cost one composition of its box per picture, not the laying out and
  // drawing of its text.
  struct KeptAlert {
    std::weak_ptr<const AlertView> alert;
    AlertView::Content content;
    Rect box;
    KeptDrawing drawing;
  };
  // The visible alerts as last drawn, in the order they are drawn.
  mutable std::vector<std::unique_ptr<KeptAlert>> keptAlerts_;
  std::vector<Rect> drawnRects_;
};

// Draws `view` and its subviews where its frame puts it in the canvas's coordinates.
void drawViewTree(const View& view, Canvas& canvas);
// The same, leaving out what the view at the end of `cover` hides: `cover` is the path from
// `view` down to it (see findScreenCover; empty: nothing is left out). Its ancestors' own
// drawing and every view drawn before it are skipped.
void drawViewTree(const View& view, Canvas& canvas, std::span<const View* const> cover);

}  // namespace platform
