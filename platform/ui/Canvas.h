#pragma once
// A surface to draw on, measured in points: each view draws itself on one, in its own bounds'
// coordinates. Shapes and pictures through Cairo; text laid out and shaped with Pango in the
// system's one typeface. Main thread only (the font machinery is not shared across threads).
#include <string>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/Color.h"
#include "platform/ui/ContentMode.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/RGBAImage.h"
#include "platform/ui/ScreenImage.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;

namespace platform {

class Image;

struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  int lines = 1;  // 0: as many as the text needs
  LineBreakMode lineBreak = LineBreakMode::TruncatingTail;
};

// The size a text takes in `style` when its lines are at most `width` wide (0: unbounded).
Size measureText(const std::string& text, const TextStyle& style, double width = 0);

// The largest bold size, from `largest` down to `least` in half points, at which `text` fits
// on one line `width` wide: a title too long for its place is drawn smaller before it is cut.
double fittingBoldSize(const std::string& text, double width, double largest, double least);

class Canvas {
 public:
  // Draws through `context`, whose transformation already maps points to pixels.
  explicit Canvas(cairo_t* context);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* context() const { return cr_; }

  void save();
  void restore();
  void translate(double x, double y);
  void concat(const AffineTransform& transform);
  void clipTo(Rect rect);
  // Whether any of `rect` can still be drawn (it meets the clip).
  bool meetsClip(Rect rect) const;
  // What is drawn between beginLayer and endLayer is composed at once with `alpha`.
  void beginLayer();
  void endLayer(double alpha);

  void fillRect(Rect rect, Color color);
  void strokeRect(Rect rect, Color color, double lineWidth = 1);
  void fillRoundedRect(Rect rect, double radius, Color color);
  void strokeRoundedRect(Rect rect, double radius, Color color, double lineWidth = 1);
  void fillEllipse(Rect rect, Color color);
  void strokeEllipse(Rect rect, Color color, double lineWidth = 1);
  // A line through `points` in turn.
  void strokeLines(const std::vector<Point>& points, Color color, double lineWidth = 1);
  // The text in `rect`, centred vertically, aligned and broken as `style` says. Lines taller
  // than `rect` show beyond it, within textArea(rect).
  void drawText(const std::string& text, Rect rect, const TextStyle& style);
  // Where drawText may draw for `rect`: its width, and one of its heights above and below, so
  // a line in a frame shorter than the font keeps its ascenders and descenders.
  static Rect textArea(Rect rect) {
    return Rect(rect.minX(), rect.minY() - rect.height(), rect.width(), rect.height() * 3);
  }
  // Pixels stretched over `rect`.
  void drawPixels(const RGBAImage& image, Rect rect) {
    drawPixelsPart(image, Rect(0, 0, image.width, image.height), rect);
  }
  // The pixels of `source` (in pixels of the image) stretched over `rect`.
  void drawPixelsPart(const RGBAImage& image, Rect source, Rect rect);
  // Pixels already in the screen's layout stretched over `rect`: drawn from where they are,
  // with no copy or conversion first.
  void drawScreenImage(const ScreenImage& image, Rect rect);
  // A stretchable image over `rect`: its caps at their size, the column and row after the caps
  // stretched to fill the rest.
  void drawStretchableImage(const Image& image, Rect rect);
  // A linear gradient from `from` at `start` to `to` at `end`, inside `clip` and not beyond the
  // two ends.
  void fillLinearGradient(Rect clip, Point start, Point end, Color from, Color to);
  // A decoded image placed in `bounds` by `mode`; an image that does not decode draws nothing.
  void drawImage(const Image& image, Rect bounds, ViewContentMode mode);

 private:
  void roundedRectPath(Rect rect, double radius);
  void ellipsePath(Rect rect);
  void setColor(Color color);
  // `source` (in pixels of `surface`) stretched over `rect`.
  void paintSurface(cairo_surface_t* surface, Rect source, Rect rect);
  // The layout that draws text, matched to this canvas.
  PangoLayout* textLayout();

  cairo_t* cr_;
};

}  // namespace platform
