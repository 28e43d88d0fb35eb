#include "platform/ui/ScreenCover.h"

#include <cmath>
#include <limits>

#include "platform/ui/View.h"

namespace platform {
namespace {

Rect intersection(Rect a, Rect b) {
  const double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
  const double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
  return x1 > x0 && y1 > y0 ? Rect(x0, y0, x1 - x0, y1 - y0) : Rect{};
}

struct Search {
  const std::vector<Rect>& areas;
  double scale;
  std::vector<const View*> path;
  ScreenCover cover;

  // Whether `cover` (points) holds every area in the pixels it covers whole: its edges'
  // pixels are only partly covered, where the drawing's smoothing blends with what is under it.
  bool holdsAll(Rect cover) const {
    if (cover.isEmpty()) return false;
    const double x0 = std::ceil(cover.minX() * scale), y0 = std::ceil(cover.minY() * scale);
    const double x1 = std::floor(cover.maxX() * scale), y1 = std::floor(cover.maxY() * scale);
    for (const Rect& area : areas) {
      if (area.minX() < x0 || area.minY() < y0 || area.maxX() > x1 || area.maxY() > y1) return false;
    }
    return true;
  }
  // Notes the pixels `drawn` (points) touches in the areas.
  void noteDrawnOver(Rect drawn) {
    if (drawn.isEmpty()) return;
    const double x0 = std::floor(drawn.minX() * scale), y0 = std::floor(drawn.minY() * scale);
    const double x1 = std::ceil(drawn.maxX() * scale), y1 = std::ceil(drawn.maxY() * scale);
    for (const Rect& area : areas) {
      if (Rect part = intersection(area, Rect(x0, y0, x1 - x0, y1 - y0)); !part.isEmpty())
        cover.drawnOver.push_back(part);
    }
  }

  // `offset`: where the superview's coordinates put their origin on the root's; `clip`: what
  // the ancestors' clips leave of the root's coordinates; `seeThrough`: the view or an ancestor
  // is drawn at less than full alpha, so that it hides nothing under it, yet draws only within
  // its drawn area as an opaque view would.
  void visit(const View& view, Point offset, Rect clip, bool seeThrough) {
    if (view.isHidden() || view.alpha() <= 0) return;
    // As drawViewTree places the bounds: their centre on the frame's.
    const Rect frame = view.frame(), bounds = view.bounds();
    const Point origin{offset.x + frame.midX() - bounds.midX(), offset.y + frame.midY() - bounds.midY()};
    auto onRoot = [&](Rect r) { return Rect(r.minX() + origin.x, r.minY() + origin.y, r.width(), r.height()); };
    const bool upright = view.transform().isIdentity();
    // Drawn after the cover found so far: above it.
    if (!cover.path.empty()) {
      if (!upright)
        cover.drawnOverAnywhere = true;
      else if (!view.drawsNothingOfItsOwn())
        noteDrawnOver(intersection(clip, onRoot(view.drawnArea())));
    }
    if (!upright) return;
    seeThrough = seeThrough || view.alpha() < 1;
    if (view.clipsToBounds()) clip = intersection(clip, onRoot(bounds));
    path.push_back(&view);
    // Drawing goes in the tree's order, so the last view found is the topmost.
    if (!seeThrough && holdsAll(intersection(clip, onRoot(intersection(view.opaqueArea(), view.drawnArea()))))) {
      cover = {path, origin, {}, false};
    }
    for (const auto& child : view.subviews()) visit(*child, origin, clip, seeThrough);
    path.pop_back();
  }
};

}  // namespace

ScreenCover findScreenCover(const View& root, const std::vector<Rect>& areas, double scale) {
  if (areas.empty()) return {};
  constexpr double kFar = std::numeric_limits<double>::max() / 4;
  Search search{areas, scale, {}, {}};
  search.visit(root, Point{}, Rect(-kFar, -kFar, 2 * kFar, 2 * kFar), false);
  return search.cover;
}

}  // namespace platform
