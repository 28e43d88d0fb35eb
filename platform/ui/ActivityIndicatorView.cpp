/*
 * Draws the indicator as a fixed ring of spokes, fitted to the shorter side of its rectangle and
 * centred in it.
 */
#include "platform/ui/ActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void drawActivitySpokes(Canvas& canvas, Rect rect, Color color) {
  constexpr int kSpokes = 12;
  double radius = std::min(rect.width(), rect.height()) / 2;
  for (int i = 0; i < kSpokes; ++i) {
    double angle = 2 * M_PI * i / kSpokes;
    double cs = std::cos(angle), sn = std::sin(angle);
    Point inner{rect.midX() + cs * radius * 0.45, rect.midY() + sn * radius * 0.45};
    Point outer{rect.midX() + cs * radius * 0.95, rect.midY() + sn * radius * 0.95};
    // The strength rises from 0.25 at spoke 0 through 0.625 at spoke 6 to 0.9375 at spoke 11.
    // Lines are never thinner than 1.5.
    canvas.strokeLines({inner, outer}, look::faded(color, 0.25f + 0.75f * i / kSpokes), std::max(1.5, radius / 5));
  }
}

void ActivityIndicatorView::draw(Canvas& canvas) const {
  View::draw(canvas);
  drawActivitySpokes(canvas, bounds(), look::kSecondaryText);
}

}  // namespace platform
