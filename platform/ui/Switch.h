#pragma once
// An on/off switch. A tap flips it and sends value-changed; setOn does not.
#include "platform/ui/Control.h"

namespace platform {

class Switch : public Control {
 public:
  explicit Switch(Rect frame = Rect(0, 0, 79, 27)) : Control(frame) {}

  bool isOn() const { return on_; }
  void setOn(bool on, bool /*animated*/ = false) { changeShown(on_, on); }

  // A pill, green with the knob on the right when on.
  void draw(Canvas& canvas) const override;

 protected:
  void tappedInside() override {
    setOn(!on_);
    sendActionsForControlEvents(ControlEventValueChanged);
  }

 private:
  bool on_ = false;
};

}  // namespace platform
