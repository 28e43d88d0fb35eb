/*
 * Turns a touch sequence into highlight changes and control events. Each touch handler updates the
 * highlight first and then runs the actions whose mask matches, so an action that reads state()
 * sees the new highlight.
 */
#include "platform/ui/Control.h"

namespace platform {

void Control::addTarget(unsigned events, Action action) {
  if (action) targets_.emplace_back(events, std::move(action));
}

void Control::sendActionsForControlEvents(unsigned events) {
  auto keep = shared_from_this();  // an action may remove the control
  // Walks a copy, so an action may add targets without invalidating the loop; those added run from
  // the next send on.
  auto targets = targets_;
  for (auto& [mask, action] : targets) {
    if (mask & events) action(*this);
  }
}

unsigned Control::state() const {
  unsigned s = ControlStateNormal;
  if (highlighted_) s |= ControlStateHighlighted;
  if (!enabled_) s |= ControlStateDisabled;
  if (selected_) s |= ControlStateSelected;
  return s;
}

void Control::touchesBegan(const std::vector<Touch*>&, const Event&) {
  setHighlighted(true);
  sendActionsForControlEvents(ControlEventTouchDown);
}

void Control::touchesEnded(const std::vector<Touch*>& touches, const Event&) {
  setHighlighted(false);
  // An end that carries no touch counts as outside.
  bool inside = !touches.empty() && pointInside(touches.front()->locationInView(this));
  sendActionsForControlEvents(inside ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
  if (inside) tappedInside();
}

void Control::touchesCancelled(const std::vector<Touch*>&, const Event&) {
  setHighlighted(false);
  sendActionsForControlEvents(ControlEventTouchCancel);
}

}  // namespace platform
