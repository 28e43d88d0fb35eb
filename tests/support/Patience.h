#pragma once
// How long a test waits for something bound to happen. Generous on purpose: on a heavily loaded
// machine (every test program at once on two cores, or a sanitizer build) the wait only grows
// longer, it never fails.
#include <chrono>
#include <functional>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

inline constexpr std::chrono::seconds kPatience{60};

// Runs the main run loop until `condition` holds or `patience` passes; answers the condition.
inline bool runUntil(const std::function<bool()>& condition, std::chrono::seconds patience = kPatience) {
  return platform::RunLoop::main().runUntil(condition, patience);
}

}  // namespace testsupport

// Every test waits the same way, whatever namespace it is written in.
using testsupport::runUntil;
