/*
 * Draws shapes, text and pictures on a Cairo context and measures text with Pango. Shape methods
 * set the colour, build a path and let the fill or stroke consume it, so no path is left over for
 * the next call. Measuring and drawing text both go through configure, which keeps their font and
 * line breaking the same. Pictures become Cairo surfaces that paintSurface scales into place.
 * Transforms and clips last until the matching restore(), so save/restore and beginLayer/endLayer
 * have to be balanced and properly nested.
 */
#include "platform/ui/Canvas.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/Image.h"

namespace platform {
namespace {
constexpr const char* kTypeface = "DejaVu Sans";

// Sets up `layout` to show `text` in `style` with lines at most `width` wide (0: unbounded).
void configure(PangoLayout* layout, const std::string& text, const TextStyle& style, double width) {
  // The layouts passed in are reused from text to text, so every setting is written on each call;
  // one left out would carry over from the previous text.
  PangoFontDescription* font = pango_font_description_new();
  pango_font_description_set_family(font, kTypeface);
  // An absolute size is in device units rather than points, so the font resolution does not scale
  // it.
  pango_font_description_set_absolute_size(font, style.font.size * PANGO_SCALE);
  pango_font_description_set_weight(font, style.font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);

  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  pango_layout_set_width(layout, width > 0 ? static_cast<int>(width * PANGO_SCALE) : -1);
  pango_layout_set_alignment(layout, style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                     : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                               : PANGO_ALIGN_LEFT);
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  switch (style.lineBreak) {
    case LineBreakMode::TruncatingHead: ellipsize = PANGO_ELLIPSIZE_START; break;
    case LineBreakMode::TruncatingTail: ellipsize = PANGO_ELLIPSIZE_END; break;
    case LineBreakMode::TruncatingMiddle: ellipsize = PANGO_ELLIPSIZE_MIDDLE; break;
    default: break;
  }
  // Ellipsizing needs a width to overflow and a line limit; lines == 0 means as many lines as the
  // text takes.
  if (width <= 0 || style.lines == 0) ellipsize = PANGO_ELLIPSIZE_NONE;
  // Lines past the limit are cut: the last one shown ends in an ellipsis.
  if (style.lines > 1 && ellipsize == PANGO_ELLIPSIZE_NONE) ellipsize = PANGO_ELLIPSIZE_END;
  pango_layout_set_wrap(layout,
                        style.lineBreak == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  pango_layout_set_ellipsize(layout, ellipsize);
  // A negative height is the most lines a paragraph may take.
  pango_layout_set_height(layout, style.lines > 0 ? -style.lines : -1);
  // Dropping the width also turns off Pango's alignment, and drawText recognises this case by the
  // negative width.
  if (style.lines == 1 && ellipsize == PANGO_ELLIPSIZE_NONE) {
    pango_layout_set_width(layout, -1);  // one line, clipped rather than wrapped
  }
}

// Pango counts in units of 1/PANGO_SCALE, so the logical size is divided back to canvas units.
Size layoutSize(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_size(layout, &w, &h);
  return {static_cast<double>(w) / PANGO_SCALE, static_cast<double>(h) / PANGO_SCALE};
}

// One row of straight R, G, B, A bytes as Cairo's premultiplied native-endian ARGB words. The
// count is a parameter, not read through the image, so that the compiler can vectorize the loop.
void premultiplyRow(const std::uint8_t* in, std::uint32_t* out, int count) {
  for (int x = 0; x < count; ++x, in += 4) {
    std::uint32_t a = in[3];
    // Adding 127 rounds to the nearest value instead of down: 201 at alpha 128 gives (25728 + 127)
    // / 255 = 101, where plain division gives 100.
    auto premultiply = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    out[x] = a << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
  }
}

// A Cairo surface of the pixels, premultiplied as Cairo keeps them.
cairo_surface_t* surfaceFromPixels(const RGBAImage& image) {
  // The caller owns the returned surface and has to destroy it, also when creation failed and the
  // surface only carries an error status.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  // Writing to the bytes directly requires a flush before and mark_dirty after, so that Cairo does
  // not work from stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const int width = image.width;
  for (int y = 0; y < image.height; ++y) {
    // Input rows are packed at width * 4 bytes while output rows follow Cairo's stride. The casts
    // widen the offset before multiplying, since a large picture can exceed the range of int.
    premultiplyRow(image.pixels.data() + static_cast<std::size_t>(y) * width * 4,
                   reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride), width);
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}
}  // namespace

Size measureText(const std::string& text, const TextStyle& style, double width) {
  // The layout is made once on a 1x1 surface that is never drawn to, and kept for the life of the
  // program. Calls share it, so they must not run at the same time on different threads.
  static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(surface);
  static PangoLayout* layout = pango_cairo_create_layout(cr);
  configure(layout, text, style, width);
  return layoutSize(layout);
}

double fittingBoldSize(const std::string& text, double width, double largest, double least) {
  // Shrinks in steps of 0.5 until the text fits. With largest 17 and least 12 it tries 17, 16.5
  // and so on, and returns 12 without measuring it, so the text may still be too wide at that
  // size.
  double size = largest;
  while (size > least && measureText(text, {Font::boldSystemFontOfSize(size)}).width > width) size -= 0.5;
  return size;
}

// Takes its own reference, which the destructor drops, so the caller still has to release the one
// it holds.
Canvas::Canvas(cairo_t* context) : cr_(cairo_reference(context)) {}

Canvas::~Canvas() { cairo_destroy(cr_); }

PangoLayout* Canvas::textLayout() {
  // One layout (and its Pango context) for every canvas: making them costs more than laying out
  // a short text. Each drawing first matches it to the canvas's Cairo context.
  static PangoLayout* shared = [] {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // The layout keeps its own Pango context, so the temporary Cairo objects can go.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return layout;
  }();
  pango_cairo_update_layout(cr_, shared);
  return shared;
}

void Canvas::save() { cairo_save(cr_); }
void Canvas::restore() { cairo_restore(cr_); }
void Canvas::translate(double x, double y) { cairo_translate(cr_, x, y); }

void Canvas::concat(const AffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  // Points drawn from now on pass through `t` first and then through the transform already in
  // place.
  cairo_transform(cr_, &m);
}

// Intersects with the current clip, so the area can only shrink until restore() brings the earlier
// one back.
void Canvas::clipTo(Rect r) {
  cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
  cairo_clip(cr_);
}

bool Canvas::meetsClip(Rect r) const {
  double x1, y1, x2, y2;
  cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
  // The extents are the clip's bounding box in current coordinates. Touching edges do not count:
  // with a clip ending at x = 100, a rectangle starting at 100 is outside.
  return r.maxX() > x1 && r.minX() < x2 && r.maxY() > y1 && r.minY() < y2;
}

void Canvas::beginLayer() { cairo_push_group(cr_); }

// Blends the whole layer at once. Two overlapping opaque shapes at alpha 0.5 look like one faded
// picture, whereas fading each shape would let the lower one show through.
void Canvas::endLayer(double alpha) {
  cairo_pop_group_to_source(cr_);
  cairo_paint_with_alpha(cr_, alpha);
}

void Canvas::setColor(Color c) { cairo_set_source_rgba(cr_, c.red, c.green, c.blue, c.alpha); }

void Canvas::fillRect(Rect r, Color color) {
  if (color.alpha <= 0) return;
  setColor(color);
  cairo_rectangle(cr_, r.minX(), r.minY(), r.width(), r.height());
  cairo_fill(cr_);
}

void Canvas::strokeRect(Rect r, Color color, double lineWidth) {
  setColor(color);
  cairo_set_line_width(cr_, lineWidth);
  // Cairo centres a stroke on its path, so the path moves in by half the line width to keep the
  // stroke inside `r`: a width of 2 on a 100 wide rectangle gives a path from 1 to 99.
  double inset = lineWidth / 2;
  cairo_rectangle(cr_, r.minX() + inset, r.minY() + inset, r.width() - lineWidth, r.height() - lineWidth);
  cairo_stroke(cr_);
}

void Canvas::roundedRectPath(Rect r, double radius) {
  // Keeps opposite corners from overlapping: radius 15 on a 40 by 20 rectangle becomes 10, which
  // rounds the short sides fully.
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  // Without a fresh path, the first arc would be joined by a line to any current point. The arcs
  // run clockwise from the top right, and Cairo adds the straight sides between them.
  cairo_new_path(cr_);
  cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
  cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr_);
}

void Canvas::fillRoundedRect(Rect r, double radius, Color color) {
  setColor(color);
  roundedRectPath(r, radius);
  cairo_fill(cr_);
}

void Canvas::strokeRoundedRect(Rect r, double radius, Color color, double lineWidth) {
  setColor(color);
  cairo_set_line_width(cr_, lineWidth);
  double inset = lineWidth / 2;
  roundedRectPath(Rect(r.minX() + inset, r.minY() + inset, r.width() - lineWidth, r.height() - lineWidth), radius);
  cairo_stroke(cr_);
}

void Canvas::ellipsePath(Rect r) {
  cairo_new_path(cr_);
  // A unit circle is scaled to the rectangle, which needs a non-zero width and height. The path
  // survives the restore, so a later stroke uses an unscaled pen and has even thickness.
  cairo_save(cr_);
  cairo_translate(cr_, r.midX(), r.midY());
  cairo_scale(cr_, r.width() / 2, r.height() / 2);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_restore(cr_);
}

void Canvas::fillEllipse(Rect r, Color color) {
  setColor(color);
  ellipsePath(r);
  cairo_fill(cr_);
}

void Canvas::strokeEllipse(Rect r, Color color, double lineWidth) {
  setColor(color);
  cairo_set_line_width(cr_, lineWidth);
  // Unlike strokeRect, the line is centred on the edge: a 16 wide ellipse stroked at 2 covers 18.
  ellipsePath(r);
  cairo_stroke(cr_);
}

void Canvas::strokeLines(const std::vector<Point>& points, Color color, double lineWidth) {
  if (points.size() < 2) return;
  setColor(color);
  cairo_set_line_width(cr_, lineWidth);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr_, points[0].x, points[0].y);
  for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
  cairo_stroke(cr_);
}

void Canvas::drawText(const std::string& text, Rect rect, const TextStyle& style) {
  if (text.empty() || style.color.alpha <= 0 || rect.width() <= 0) return;
  PangoLayout* layout = textLayout();
  configure(layout, text, style, rect.width());
  Size size = layoutSize(layout);
  double x = rect.minX();
  if (pango_layout_get_width(layout) < 0) {  // one unwrapped line: align it by hand
    // Text wider than the rectangle overhangs evenly: 140 wide text centred in a rectangle from 10
    // to 110 starts at -10, and the clip below cuts both ends.
    if (style.alignment == TextAlignment::Center) x = rect.midX() - size.width / 2;
    if (style.alignment == TextAlignment::Right) x = rect.maxX() - size.width;
  }
  cairo_save(cr_);
  clipTo(textArea(rect));
  setColor(style.color);
  cairo_move_to(cr_, x, rect.midY() - size.height / 2);
  pango_cairo_show_layout(cr_, layout);
  // The path is not part of what Cairo saves and restores, so the point set by cairo_move_to has
  // to be cleared here.
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

void Canvas::drawPixelsPart(const RGBAImage& image, Rect source, Rect rect) {
  if (image.isEmpty() || rect.isEmpty() || source.isEmpty()) return;
  cairo_surface_t* surface = surfaceFromPixels(image);
  paintSurface(surface, source, rect);
  cairo_surface_destroy(surface);
}

void Canvas::drawScreenImage(const ScreenImage& image, Rect rect) {
  if (image.isEmpty() || rect.isEmpty()) return;
  // Cairo only reads a source surface. An opaque image is declared so: drawing it over the
  // screen is then a copy, not a blend.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())),
      image.opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, image.width, image.height, image.width * 4);
  // The surface borrows the image's pixels without copying them, so it is used and released within
  // this call, while the image is sure to exist.
  paintSurface(surface, Rect(0, 0, image.width, image.height), rect);
  cairo_surface_destroy(surface);
}

void Canvas::paintSurface(cairo_surface_t* surface, Rect source, Rect rect) {
  cairo_save(cr_);
  // The clip is set before the scaling, in the caller's coordinates. It is needed because the
  // paint below has no bounds of its own and would also show the picture outside `source`.
  cairo_rectangle(cr_, rect.minX(), rect.minY(), rect.width(), rect.height());
  cairo_clip(cr_);
  cairo_translate(cr_, rect.minX(), rect.minY());
  // A source of 20 by 20 starting at x = 10, drawn into a rectangle 40 wide at x = 100, is
  // doubled: pixel column 10 lands at 100 and column 30 at 140.
  cairo_scale(cr_, rect.width() / source.width(), rect.height() / source.height());
  cairo_set_source_surface(cr_, surface, -source.minX(), -source.minY());
  // Scaling samples beyond the picture's border; repeating the edge pixels there keeps the edges
  // from fading to transparent.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_paint(cr_);
  cairo_restore(cr_);
}

namespace {
// One direction of a stretchable image: the spans (in the image, then in the drawing) of the
// cap, the stretched line and the rest. A cap of 0 stretches the whole length.
struct Bands {
  // Four edges bound three spans: span i runs from edge i to edge i + 1 in both arrays.
  double from[4];
  double to[4];
};
Bands stretchBands(double imageLength, double cap, double start, double length) {
  // A cap must leave at least one unit to stretch. Otherwise the first and last spans are empty
  // and the middle one covers everything.
  if (cap <= 0 || cap + 1 > imageLength)
    return {{0, 0, imageLength, imageLength}, {start, start, start + length, start + length}};
  double rest = imageLength - cap - 1;
  // An image 30 long with cap 14, drawn at 0 over a length of 100, has rest 15 and middle 71:
  // edges 0, 14, 15, 30 map to 0, 14, 85, 100.
  double middle = std::max(0.0, length - cap - rest);
  return {{0, cap, cap + 1, imageLength}, {start, start + cap, start + cap + middle, start + cap + middle + rest}};
}
}  // namespace

void Canvas::drawStretchableImage(const Image& image, Rect rect) {
  const RGBAImage& pixels = image.pixels();
  if (pixels.isEmpty() || rect.isEmpty()) return;
  // Caps are in points; the image's pixels per point come from its pixel size against its size.
  double perPointX = pixels.width / std::max(1.0, image.size().width);
  double perPointY = pixels.height / std::max(1.0, image.size().height);
  Bands x = stretchBands(image.size().width, image.leftCapWidth(), rect.minX(), rect.width());
  Bands y = stretchBands(image.size().height, image.topCapHeight(), rect.minY(), rect.height());
  for (int column = 0; column < 3; ++column) {
    for (int row = 0; row < 3; ++row) {
      // With 60 pixels for 30 points there are 2 pixels per point, so the stretched line from 14
      // to 15 reads pixels 28 to 30.
      Rect source(x.from[column] * perPointX, y.from[row] * perPointY,
                  (x.from[column + 1] - x.from[column]) * perPointX, (y.from[row + 1] - y.from[row]) * perPointY);
      Rect target(x.to[column], y.to[row], x.to[column + 1] - x.to[column], y.to[row + 1] - y.to[row]);
      // Empty cells, such as the outer ones when there is no cap, are skipped inside this call.
      drawPixelsPart(pixels, source, target);
    }
  }
}

void Canvas::fillLinearGradient(Rect clip, Point start, Point end, Color from, Color to) {
  cairo_save(cr_);
  cairo_rectangle(cr_, clip.minX(), clip.minY(), clip.width(), clip.height());
  cairo_clip(cr_);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
  cairo_pattern_add_color_stop_rgba(gradient, 0, from.red, from.green, from.blue, from.alpha);
  cairo_pattern_add_color_stop_rgba(gradient, 1, to.red, to.green, to.blue, to.alpha);
  // Nothing is painted before `start` or past `end`, even where `clip` reaches further.
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_NONE);
  cairo_set_source(cr_, gradient);
  cairo_paint(cr_);
  // The context holds its own reference to the gradient until the restore.
  cairo_pattern_destroy(gradient);
  cairo_restore(cr_);
}

void Canvas::drawImage(const Image& image, Rect bounds, ViewContentMode mode) {
  const RGBAImage& pixels = image.pixels();
  if (pixels.isEmpty()) return;
  // Placement goes by the image's size in points, not by its pixel count, so a denser picture is
  // sharper rather than larger.
  drawPixels(pixels, contentRect(mode, image.size(), bounds));
}

}  // namespace platform
