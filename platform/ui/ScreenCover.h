#pragma once
// Which view hides everything drawn before it in the areas a screen update redraws: the
// topmost view whose opaque area (View::opaqueArea), seen through its ancestors' clips, holds
// every one of those areas. The screen then neither clears those areas nor draws what that
// view hides (see drawViewTree). Only views drawn upright at full alpha count, as do their
// ancestors. Main thread only.
#include <vector>

#include "platform/ui/Geometry.h"

namespace platform {

class View;

struct ScreenCover {
  // The path from the root down to that view, the root first; empty when no view covers the
  // areas.
  std::vector<const View*> path;
  // Where that view's bounds put their origin in the root's coordinates.
  Point origin;
  // What views drawn after that view (above it) may draw within the areas, in whole pixels
  // (each a view's drawn area as far as it reaches into the areas' bounds).
  std::vector<Rect> drawnOver;
  // A view above it is drawn turned or scaled: it may reach anywhere (one drawn see-through
  // reaches no further than its drawn area, as noted in drawnOver).
  bool drawnOverAnywhere = false;
};

// The cover of `areas` (given in pixels, at `scale` pixels per point) in `root`'s tree.
ScreenCover findScreenCover(const View& root, const std::vector<Rect>& areas, double scale);

}  // namespace platform
