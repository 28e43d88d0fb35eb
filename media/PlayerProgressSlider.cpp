#include "media/PlayerProgressSlider.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Touch.h"

namespace tandor {

namespace {
// The thumb's size as the slider draws it, at most this high.
constexpr double kThumbSize = 24;
}  // namespace

float PlayerProgressSlider::valueAtX(double x) const {
  double thumb = std::min(bounds().height(), kThumbSize);
  double width = bounds().width() - thumb;
  if (width <= 0) return value();
  double fraction = std::clamp((x - bounds().minX() - thumb / 2) / width, 0.0, 1.0);
  return static_cast<float>(minimumValue() + fraction * (maximumValue() - minimumValue()));
}

void PlayerProgressSlider::touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) {
  ScrubbingSlider::touchesBegan(touches, event);
  if (touches.empty()) return;
  // Away from the thumb the touch moves it to where it landed; the seek follows when it lifts.
  double thumb = std::min(bounds().height(), kThumbSize);
  float touched = valueAtX(touches.front()->locationInView(this).x);
  double range = maximumValue() - minimumValue();
  double width = bounds().width() - thumb;
  if (range > 0 && width > 0 && std::fabs(touched - value()) / range * width > thumb / 2) slideTo(touched);
}

}  // namespace tandor
