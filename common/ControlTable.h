#pragma once
// A screen's controls in one table: each control, the control events that trigger it and the
// action it runs. Each screen keeps its table next to where it builds its views, so that a
// reader sees every control's effect in one place and a missing one stands out.
#include <functional>
#include <initializer_list>
#include <memory>

#include "platform/ui/Control.h"

namespace tandor {

struct ControlWiring {
  std::shared_ptr<platform::Control> control;
  unsigned events;
  std::function<void()> action;
};

// Registers each row's action for its events on its control; rows without a control are skipped.
inline void wireControls(std::initializer_list<ControlWiring> table) {
  for (const auto& row : table) {
    if (!row.control) continue;
    row.control->addTarget(row.events, [action = row.action](platform::Control&) { action(); });
  }
}

}  // namespace tandor
