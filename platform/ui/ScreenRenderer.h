#pragma once
// Draws the screen into an image: the key window's view tree, then the layers above it (the
// keyboard when it is up, the status bar, alerts and action sheets over a dimmed screen). Each
// frame lays out what asked for it and redraws only the areas that changed since the last
// one; nothing at all when nothing did. Where a view covers those areas with opaque pixels (a
// session's picture), they are not cleared first and nothing under that view is drawn. Main
// thread only.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Canvas;
class View;
class Window;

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

  Pixel pixelAt(int x, int y) const;
  // The image as a PNG file, written atomically.
  bool writePNG(const std::filesystem::path& path) const;
  // The image as Cairo keeps it (premultiplied, native-endian ARGB).
  cairo_surface_t* surface() const { return surface_; }

 private:
  // What the layers above the window show; when it changes, the whole screen is redrawn.
  // What a shown alert draws that may change while it is up: its message, its fields' text and
  // selection.
  struct AlertContent {
    std::string message;
    std::vector<std::string> fieldTexts;
    std::vector<std::pair<std::size_t, std::size_t>> selections;
    bool operator==(const AlertContent&) const = default;
  };
  struct Layers {
    Window* window = nullptr;
    std::vector<const void*> modals;
    std::vector<AlertContent> alerts;
    bool keyboard = false;
    Rect keyboardFrame;
    const View* accessory = nullptr;
    bool statusBar = false;
    bool networkActivity = false;
    bool operator==(const Layers&) const = default;
  };
  static Layers currentLayers(Window* window);
  void drawLayers(Canvas& canvas, const Layers& layers) const;

  Size size_;
  double scale_;
  int pixelWidth_;
  int pixelHeight_;
  cairo_surface_t* surface_;
  bool drawnOnce_ = false;
  Layers layers_;
  std::vector<Rect> drawnRects_;
};

// Draws `view` and its subviews where its frame puts it in the canvas's coordinates.
void drawViewTree(const View& view, Canvas& canvas);
// The same, leaving out what the view at the end of `cover` hides: `cover` is the path from
// `view` down to it (see coveringViewPath; empty: nothing is left out). Its ancestors' own
// drawing and every view drawn before it are skipped.
void drawViewTree(const View& view, Canvas& canvas, std::span<const View* const> cover);

}  // namespace platform
