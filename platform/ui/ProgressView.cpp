/*
 * Draws a progress bar as a rounded track, at most 4 points high and centred vertically, with the
 * filled part painted over it from the left.
 */
#include "platform/ui/ProgressView.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void ProgressView::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  double h = std::min(b.height(), 4.0);
  Rect track(b.minX(), b.midY() - h / 2, b.width(), h);
  canvas.fillRoundedRect(track, h / 2, look::kTrack);
  canvas.fillRoundedRect(Rect(track.minX(), track.minY(), track.width() * progress_, h), h / 2, look::kTint);
}

}  // namespace platform
