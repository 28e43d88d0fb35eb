/*
 * Draws the track, its filled part and the knob from the value's place between the limits.
 */
#include "platform/ui/Slider.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Look.h"

namespace platform {

void Slider::draw(Canvas& canvas) const {
  View::draw(canvas);
  Rect b = bounds();
  double thumb = std::min(b.height(), 24.0);
  // The track is inset by half a thumb so the knob stays inside at both ends: width 200 and thumb
  // 24 leave 176, putting a middle value at 100.
  double left = b.minX() + thumb / 2, width = std::max(0.0, b.width() - thumb);
  // Equal limits would divide by zero, so the knob rests at the left.
  double fraction = maximum_ > minimum_ ? (value_ - minimum_) / (maximum_ - minimum_) : 0;
  double x = left + width * fraction;
  Color tint = isEnabled() ? look::kTint : look::faded(look::kTint);
  canvas.fillRoundedRect(Rect(left, b.midY() - 2, width, 4), 2, look::kTrack);
  canvas.fillRoundedRect(Rect(left, b.midY() - 2, x - left, 4), 2, tint);
  Rect knob(x - thumb / 2, b.midY() - thumb / 2, thumb, thumb);
  canvas.fillEllipse(knob, look::kWhite);
  canvas.strokeEllipse(knob, look::kSeparator);
}

}  // namespace platform
