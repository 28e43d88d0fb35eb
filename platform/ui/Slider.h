#pragma once
// A slider with a value kept between its minimum and maximum. The user's drag (slideTo) sends
// value-changed; setValue does not.
#include <algorithm>

#include "platform/ui/Control.h"

namespace platform {

class Slider : public Control {
 public:
  using Control::Control;

  float value() const { return value_; }
  void setValue(float value, bool /*animated*/ = false) {
    changeShown(value_, std::clamp(value, minimum_, std::max(minimum_, maximum_)));
  }
  float minimumValue() const { return minimum_; }
  void setMinimumValue(float v) {
    minimum_ = v;
    setValue(value_);
  }
  float maximumValue() const { return maximum_; }
  void setMaximumValue(float v) {
    maximum_ = v;
    setValue(value_);
  }

  // The user drags the thumb to `value`.
  void slideTo(float value) {
    setValue(value);
    sendActionsForControlEvents(ControlEventValueChanged);
  }

  // A track filled up to the value, and a round thumb there.
  void draw(Canvas& canvas) const override;

 private:
  float value_ = 0, minimum_ = 0, maximum_ = 1;
};

}  // namespace platform
