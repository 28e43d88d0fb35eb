#pragma once
// The player's progress bar: a scrubbing slider whose thumb also jumps to the place of the track
// that a touch lands on, so that a click on the bar seeks there; a touch on the thumb drags it
// as before.
#include "platform/ui/ScrubbingSlider.h"

namespace tandor {

class PlayerProgressSlider : public platform::ScrubbingSlider {
 public:
  using ScrubbingSlider::ScrubbingSlider;

  // The value at `x` (in the slider's own coordinates) on the track as it is drawn: the track
  // runs between the thumb's centres at either end.
  float valueAtX(double x) const;

  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
};

}  // namespace tandor
