#include "platform/ui/ScreenRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/foundation/Files.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Look.h"
#include "platform/ui/ScreenCover.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

namespace platform {

namespace {
// Room around an alert's box for the smoothing of its edges and for a line of text reaching past
// its frame, in points.
constexpr double kAlertMargin = 8;

// The pixel border at or beyond `edge` (in pixels) in `direction` (-1 or 1), with a pixel more
// when the edge lies within a pixel.
double outward(double edge, int direction) {
  const double border = direction < 0 ? std::floor(edge) : std::ceil(edge);
  return std::abs(edge - std::round(edge)) < 1e-6 ? std::round(edge) : border + direction;
}
}  // namespace

void drawViewTree(const View& view, Canvas& canvas) { drawViewTree(view, canvas, {}); }

void drawViewTree(const View& view, Canvas& canvas, std::span<const View* const> cover) {
  if (view.isHidden() || view.alpha() <= 0) return;
  canvas.save();
  Rect f = view.frame(), b = view.bounds();
  // Bounds centre -> transform about the centre -> the frame's centre, as hit testing maps it.
  canvas.translate(f.midX(), f.midY());
  if (!view.transform().isIdentity()) canvas.concat(view.transform());
  canvas.translate(-b.midX(), -b.midY());
  bool layer = view.alpha() < 1;
  if (layer) canvas.beginLayer();
  if (view.clipsToBounds()) canvas.clipTo(b);
  bool visible = canvas.meetsClip(view.drawnArea());
  // An ancestor of the covering view: its own drawing and the subviews before the path's next
  // view are hidden.
  const bool hidden = cover.size() > 1;
  if (visible && !hidden) view.draw(canvas);
  if (visible || !view.clipsToBounds()) {
    const View* next = hidden ? cover[1] : nullptr;
    for (const auto& child : view.subviews()) {
      if (child.get() == next) {
        drawViewTree(*child, canvas, cover.subspan(1));
        next = nullptr;
      } else if (!next) {
        drawViewTree(*child, canvas, {});
      }
    }
  }
  if (layer) canvas.endLayer(view.alpha());
  canvas.restore();
}

ScreenRenderer::ScreenRenderer(Size size, double scale)
    : size_(size),
      scale_(scale > 0 ? scale : 1),
      pixelWidth_(std::max(1, static_cast<int>(std::lround(size.width * scale_)))),
      pixelHeight_(std::max(1, static_cast<int>(std::lround(size.height * scale_)))),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_)) {}

ScreenRenderer::~ScreenRenderer() { cairo_surface_destroy(surface_); }

ScreenRenderer::Layers ScreenRenderer::currentLayers(Window* window) {
  Layers layers;
  layers.window = window;
  for (const auto& alert : AlertView::visibleAlerts()) {
    layers.modals.push_back(alert.get());
    layers.alerts.push_back(alert->content());
  }
  for (const auto& sheet : ActionSheet::shownSheets()) {
    if (sheet->isVisible()) layers.modals.push_back(sheet.get());
  }
  const Keyboard& keyboard = Keyboard::shared();
  layers.keyboard = keyboard.isVisible();
  if (layers.keyboard) {
    layers.keyboardFrame = keyboard.frame();
    layers.accessory = keyboard.accessoryView().get();
  }
  const Application& application = Application::shared();
  layers.statusBar = !application.isStatusBarHidden();
  layers.networkActivity = application.isNetworkActivityIndicatorVisible();
  return layers;
}

bool ScreenRenderer::update(Window* window) {
  if (window) window->layoutIfNeeded();
  Layers layers = currentLayers(window);
  std::vector<Rect> dirty = window ? window->takeDirtyRects() : std::vector<Rect>{};
  bool full = !drawnOnce_ || !(layers == layers_);
  drawnRects_.clear();
  if (!full && dirty.empty()) return false;

  if (full) {
    drawnRects_.push_back(Rect(0, 0, pixelWidth_, pixelHeight_));
  } else {
    // Each area out to whole pixels, with a pixel more for the smoothing of an edge that lies
    // within a pixel. An edge on a pixel's border needs none: a picture filling a view on whole
    // pixels then redraws just its own pixels, which the screen can take from it as they are.
    for (const Rect& r : dirty) {
      double x0 = std::max(0.0, outward(r.minX() * scale_, -1)), y0 = std::max(0.0, outward(r.minY() * scale_, -1));
      double x1 = std::min<double>(pixelWidth_, outward(r.maxX() * scale_, 1));
      double y1 = std::min<double>(pixelHeight_, outward(r.maxY() * scale_, 1));
      if (x1 > x0 && y1 > y0) drawnRects_.push_back(Rect(x0, y0, x1 - x0, y1 - y0));
    }
  }
  drawnOnce_ = true;
  // What a view covers with opaque pixels (a video's picture, say) needs no clearing first, and
  // what it hides no drawing.
  const ScreenCover cover = window ? findScreenCover(*window, drawnRects_, scale_) : ScreenCover{};
  std::optional<ShownAsIs> shown = pictureShownAsIs(cover, layers);
  // The picture shown as it is until now is copied in where anything else is drawn, unless this
  // update shows a picture as it is over the whole of it.
  const bool replaced = shown && shownAsIs_ && shownAsIs_->placed == shown->placed &&
                        std::ranges::find(drawnRects_, shown->placed) != drawnRects_.end();
  if (!replaced) settle();
  layers_ = std::move(layers);
  if (shown) {
    shownAsIs_ = std::move(shown);
    // Only what is drawn over the picture is drawn into the image: there, the picture's part and
    // then the views above it.
    if (!shownAsIs_->drawnOver.empty()) draw(window, cover.path, &shownAsIs_->drawnOver);
    return true;
  }
  draw(window, cover.path, full ? nullptr : &drawnRects_);
  return true;
}

void ScreenRenderer::draw(Window* window, std::span<const View* const> cover, const std::vector<Rect>* areas) {
  cairo_t* cr = cairo_create(surface_);
  if (areas) {
    for (const Rect& r : *areas) cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
    cairo_clip(cr);
  }
  if (cover.empty()) {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  }
  cairo_scale(cr, scale_, scale_);
  {
    Canvas canvas(cr);
    if (window) drawViewTree(*window, canvas, cover);
    drawLayers(canvas, layers_);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
}

void ScreenRenderer::drawLayers(Canvas& canvas, const Layers& layers) const {
  Rect screen(Point{}, size_);
  if (layers.keyboard) {
    Keyboard::shared().draw(canvas);
    if (auto accessory = Keyboard::shared().accessoryView()) {
      // The accessory sits on top of the keyboard.
      Rect f = accessory->frame();
      canvas.save();
      canvas.translate(-f.minX(), layers.keyboardFrame.minY() - f.height() - f.minY());
      drawViewTree(*accessory, canvas);
      canvas.restore();
    }
  }
  if (layers.statusBar) drawStatusBar(canvas, Application::shared().statusBarFrame(), layers.networkActivity);
  const auto alerts = AlertView::visibleAlerts();
  keptAlerts_.resize(alerts.size());
  for (std::size_t i = 0; i < alerts.size(); ++i) {
    canvas.fillRect(screen, look::kDim);
    const AlertView& alert = *alerts[i];
    AlertView::Content content = alert.content();
    auto& kept = keptAlerts_[i];
    // Another alert or a change in what it shows starts a new drawing; the screen and its scale
    // stay those of this renderer, so the box stays where it was laid out.
    if (!kept || kept->alert.lock() != alerts[i] || !(kept->content == content)) {
      const Rect box = alert.layoutInScreen(screen).box;
      kept = std::make_unique<KeptAlert>(alerts[i], std::move(content), box);
    }
    kept->drawing.put(canvas, kept->box, kAlertMargin, {}, [&](Canvas& on) { alert.draw(on, screen); });
  }
  for (const auto& sheet : ActionSheet::shownSheets()) {
    if (!sheet->isVisible()) continue;
    canvas.fillRect(screen, look::kDim);
    sheet->draw(canvas, screen);
  }
}

std::optional<ScreenRenderer::ShownAsIs> ScreenRenderer::pictureShownAsIs(const ScreenCover& cover,
                                                                          const Layers& layers) const {
  // No layer may be drawn over the picture, nor a view that may reach anywhere.
  if (cover.path.empty() || cover.drawnOverAnywhere || layers.keyboard || layers.statusBar || !layers.modals.empty()) {
    return std::nullopt;
  }
  std::optional<View::PlainPicture> plain = cover.path.back()->plainPicture();
  if (!plain) return std::nullopt;
  // Pixel for pixel: the picture's size in pixels, on whole pixels.
  const Rect exact((cover.origin.x + plain->rect.minX()) * scale_, (cover.origin.y + plain->rect.minY()) * scale_,
                   plain->rect.width() * scale_, plain->rect.height() * scale_);
  const Rect placed(std::round(exact.minX()), std::round(exact.minY()), plain->picture->width, plain->picture->height);
  auto near = [](double a, double b) { return std::abs(a - b) < 1e-6; };
  if (!near(placed.minX(), exact.minX()) || !near(placed.minY(), exact.minY()) ||
      !near(placed.width(), exact.width()) || !near(placed.height(), exact.height())) {
    return std::nullopt;
  }
  const auto inside = [&](const Rect& area) {
    return area.minX() >= placed.minX() && area.minY() >= placed.minY() && area.maxX() <= placed.maxX() &&
           area.maxY() <= placed.maxY();
  };
  if (!std::ranges::all_of(drawnRects_, inside)) return std::nullopt;
  return ShownAsIs{std::move(plain->picture), placed, cover.drawnOver};
}

void ScreenRenderer::settle() const {
  if (!shownAsIs_) return;
  // What was drawn over the picture is in the image already: kept aside while the picture is
  // copied in, then put back.
  cairo_surface_flush(surface_);
  unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  auto rows = [&](const Rect& r, auto each) {
    const auto x = static_cast<std::ptrdiff_t>(r.minX()) * 4, width = static_cast<std::ptrdiff_t>(r.width()) * 4;
    for (auto y = static_cast<std::ptrdiff_t>(r.minY()); y < static_cast<std::ptrdiff_t>(r.maxY()); ++y) {
      each(data + y * stride + x, width);
    }
  };
  std::vector<unsigned char> kept;
  for (const Rect& r : shownAsIs_->drawnOver) {
    rows(r, [&](unsigned char* row, std::ptrdiff_t width) { kept.insert(kept.end(), row, row + width); });
  }
  cairo_t* cr = cairo_create(surface_);
  {
    Canvas canvas(cr);
    canvas.drawScreenImage(*shownAsIs_->picture, shownAsIs_->placed);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface_);
  const unsigned char* from = kept.data();
  for (const Rect& r : shownAsIs_->drawnOver) {
    rows(r, [&](unsigned char* row, std::ptrdiff_t width) {
      std::copy_n(from, width, row);
      from += width;
    });
  }
  cairo_surface_mark_dirty(surface_);
  shownAsIs_.reset();
}

std::vector<ScreenRenderer::DrawnPart> ScreenRenderer::drawnParts() const {
  std::vector<DrawnPart> parts;
  if (!shownAsIs_) {
    for (const Rect& r : drawnRects_) parts.push_back({r, image()});
    return parts;
  }
  const ScreenImage& picture = *shownAsIs_->picture;
  const Pixels fromPicture{reinterpret_cast<const unsigned char*>(picture.pixels.data()), picture.width * 4,
                           picture.width, picture.height, shownAsIs_->placed.origin};
  for (const Rect& r : drawnRects_) parts.push_back({r, fromPicture});
  for (const Rect& r : shownAsIs_->drawnOver) parts.push_back({r, image()});
  return parts;
}

ScreenRenderer::Pixels ScreenRenderer::image() const {
  return {
      cairo_image_surface_get_data(surface_), cairo_image_surface_get_stride(surface_), pixelWidth_, pixelHeight_, {}};
}

ScreenRenderer::Pixels ScreenRenderer::wholeScreen() const {
  settle();
  return image();
}

ScreenRenderer::Pixel ScreenRenderer::pixelAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) return {};
  settle();
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  int stride = cairo_image_surface_get_stride(surface_);
  std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride)[x];
  int a = static_cast<int>(p >> 24);
  auto unpremultiply = [a](std::uint32_t c) { return a ? static_cast<int>((c * 255 + a / 2) / a) : 0; };
  return {unpremultiply(p >> 16 & 0xFF), unpremultiply(p >> 8 & 0xFF), unpremultiply(p & 0xFF), a};
}

bool ScreenRenderer::writePNG(const std::filesystem::path& path) const {
  std::string bytes;
  auto append = [](void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  };
  settle();
  if (cairo_surface_write_to_png_stream(surface_, append, &bytes) != CAIRO_STATUS_SUCCESS) return false;
  return writeFileAtomically(path, bytes);
}

}  // namespace platform
