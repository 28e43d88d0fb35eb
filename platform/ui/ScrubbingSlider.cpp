/*
 * Adds each horizontal finger step to the slider's value, scaled by a speed looked up from the
 * finger's vertical distance. The lookup relies on setScrubbingSpeeds keeping both lists filled,
 * equally long and rising from 0.
 */
#include "platform/ui/ScrubbingSlider.h"

#include <cmath>

#include "platform/ui/Touch.h"

namespace platform {

bool ScrubbingSlider::setScrubbingSpeeds(std::vector<float> speeds, std::vector<float> changePositions) {
  if (speeds.empty() || speeds.size() != changePositions.size() || changePositions.front() != 0) return false;
  for (std::size_t i = 1; i < changePositions.size(); ++i) {
    if (changePositions[i] <= changePositions[i - 1]) return false;
  }
  speeds_ = std::move(speeds);
  positions_ = std::move(changePositions);
  return true;
}

float ScrubbingSlider::scrubbingSpeedAtDistance(double distance) const {
  float speed = speeds_.front();
  // The last position reached wins: with the default lists, -120 passes 0, 50 and 100, giving
  // 0.25.
  for (std::size_t i = 0; i < positions_.size() && std::fabs(distance) >= positions_[i]; ++i) speed = speeds_[i];
  return speed;
}

void ScrubbingSlider::touchesMoved(const std::vector<Touch*>& touches, const Event&) {
  if (touches.empty() || bounds().width() <= 0) return;
  Point now = touches.front()->locationInView(this);
  Point before = touches.front()->previousLocationInView(this);
  float speed = scrubbingSpeedAtDistance(now.y - bounds().midY());
  double range = maximumValue() - minimumValue();
  // Moving 32 points on a 320 point track with range 1 and speed 0.5 adds 0.05.
  slideTo(value() + static_cast<float>((now.x - before.x) / bounds().width() * range * speed));
}

}  // namespace platform
