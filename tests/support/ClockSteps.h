#pragma once
// Stepping a manual clock for tests whose threads pace themselves by it.
#include <chrono>
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"

namespace testsupport {

// Advances the clock by `step` seconds at a time until `done` holds, running the main run loop a
// little after each step so that the threads do what fell due and their reports arrive. The clock
// goes on for at least `clockLimit` seconds, and on until a generous real-time allowance is used
// up: on a slow machine (a sanitizer build) the threads lag behind the clock, and what they are
// late with only needs more real time.
inline bool stepClockUntil(platform::ManualClock& clock, const std::function<bool()>& done, double step,
                           double clockLimit) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  for (double t = 0; t < clockLimit || std::chrono::steady_clock::now() < giveUp; t += step) {
    if (platform::RunLoop::main().runUntil(done, std::chrono::milliseconds(5))) return true;
    clock.advanceSeconds(step);
  }
  return done();
}

}  // namespace testsupport
