#pragma once
// A continuous slider whose thumb follows a drag at a speed that drops as the finger moves
// away from the track vertically, so that a long range can be set finely: at each change
// position (points from the track's centre line) the next, slower speed takes over.
#include <vector>

#include "platform/ui/Slider.h"

namespace platform {

class ScrubbingSlider : public Slider {
 public:
  using Slider::Slider;

  // Both lists of the same length, positions rising from 0; other lists are refused.
  bool setScrubbingSpeeds(std::vector<float> speeds, std::vector<float> changePositions);
  // The speed for a finger `distance` points above or below the centre line.
  float scrubbingSpeedAtDistance(double distance) const;

  void touchesMoved(const std::vector<Touch*>& touches, const Event& event) override;

 private:
  std::vector<float> speeds_{1.0f, 0.5f, 0.25f, 0.1f};
  std::vector<float> positions_{0.0f, 50.0f, 100.0f, 150.0f};
};

}  // namespace platform
