#pragma once
// How a view's content (an image, a picture) is placed in its bounds.
#include <algorithm>

#include "platform/ui/Geometry.h"

namespace platform {

// Stretched, fitted inside whole, filling it (cut at the edges unless the view clips), the last
// two without distortion, or centred at its own size.
enum class ViewContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

// Where content of `size` goes in `bounds`: stretched, scaled to fit or to fill keeping its
// aspect (centred), or centred at its own size.
inline Rect contentRect(ViewContentMode mode, Size size, Rect bounds) {
  if (mode == ViewContentMode::ScaleToFill || size.width <= 0 || size.height <= 0) return bounds;
  double scale = 1;
  if (mode != ViewContentMode::Center) {
    double sx = bounds.width() / size.width, sy = bounds.height() / size.height;
    scale = mode == ViewContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
  }
  double w = size.width * scale, h = size.height * scale;
  return Rect(bounds.midX() - w / 2, bounds.midY() - h / 2, w, h);
}

}  // namespace platform
