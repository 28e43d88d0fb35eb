#pragma once
// A control: a view that turns touches into control events (touch down, up inside, up
// outside, value changed...) and sends them to the actions registered for them. A disabled
// control takes no touches.
#include <functional>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// The platform's control-event bits.
enum ControlEvent : unsigned {
  ControlEventTouchDown = 1u << 0,
  ControlEventTouchUpInside = 1u << 6,
  ControlEventTouchUpOutside = 1u << 7,
  ControlEventTouchCancel = 1u << 8,
  ControlEventValueChanged = 1u << 12,
  ControlEventEditingDidBegin = 1u << 16,
  ControlEventEditingChanged = 1u << 17,
  ControlEventEditingDidEnd = 1u << 18,
  ControlEventEditingDidEndOnExit = 1u << 19,
};

// The platform's control-state bits; Normal is no bit.
enum ControlState : unsigned {
  ControlStateNormal = 0,
  ControlStateHighlighted = 1,
  ControlStateDisabled = 2,
  ControlStateSelected = 4
};

class Control : public View {
 public:
  using Action = std::function<void(Control&)>;
  using View::View;

  void addTarget(unsigned events, Action action);
  void sendActionsForControlEvents(unsigned events);

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { changeShown(enabled_, enabled); }
  bool isSelected() const { return selected_; }
  void setSelected(bool selected) { changeShown(selected_, selected); }
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool highlighted) { changeShown(highlighted_, highlighted); }
  unsigned state() const;

  View* hitTest(Point p) override { return enabled_ ? View::hitTest(p) : nullptr; }
  void touchesBegan(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesEnded(const std::vector<Touch*>& touches, const Event& event) override;
  void touchesCancelled(const std::vector<Touch*>& touches, const Event& event) override;

 protected:
  // A finished tap inside the control (after its touch-up-inside actions), for controls
  // whose value a tap changes.
  virtual void tappedInside() {}

 private:
  std::vector<std::pair<unsigned, Action>> targets_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace platform
