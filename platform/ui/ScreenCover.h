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

// The path from `root` down to that view, `root` first; empty when no view covers `areas`
// (given in pixels, at `scale` pixels per point).
std::vector<const View*> coveringViewPath(const View& root, const std::vector<Rect>& areas, double scale);

}  // namespace platform
