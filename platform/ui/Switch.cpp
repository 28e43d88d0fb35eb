/*
 * Draws the switch as a centred pill of limited size, whatever the bounds.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void Switch::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  double h = std::min(b.height(), 31.0), w = std::min(b.width(), 51.0);
  Rect pill(b.midX() - w / 2, b.midY() - h / 2, w, h);
  Color fill = on_ ? look::kOn : look::kTrack;
  canvas.fillRoundedRect(pill, h / 2, isEnabled() ? fill : look::faded(fill));
  // Leaves 2 points around the knob: the default 79 by 27 frame gives a 51 by 27 pill and a 23
  // point knob.
  double knob = h - 4;
  double x = on_ ? pill.maxX() - 2 - knob : pill.minX() + 2;
  canvas.fillEllipse(Rect(x, pill.minY() + 2, knob, knob), look::kWhite);
  canvas.strokeEllipse(Rect(x, pill.minY() + 2, knob, knob), look::kSeparator, 0.5);
}

}  // namespace platform
