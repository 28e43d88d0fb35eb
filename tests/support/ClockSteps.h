#pragma once
// Stepping a manual clock for tests whose threads pace themselves by it.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"

namespace testsupport {

// Whether every thread of this process but the calling one is asleep (blocked in a wait), none
// running or waiting for a processor.
inline bool otherThreadsAsleep() {
  const auto self = std::to_string(::syscall(SYS_gettid));
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    if (task.path().filename() == self) continue;
    std::ifstream stat(task.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "tid (name) S ...": the state follows the name, which may hold spaces and parentheses.
    const auto end = line.rfind(')');
    if (end != std::string::npos && end + 2 < line.size() && line[end + 2] != 'S') return false;
  }
  return true;
}

// After the clock has moved, waits (by the real clock) until the threads that pace themselves by
// it have done what fell due and sleep again: on a busy machine they may not get a processor for
// a while, and a clock that moved on meanwhile would make them look late. Sleepers that poll the
// clock notice its move within their 2 ms poll, asleep until then: the first look comes after it.
// One look reads the threads one after another, not all at one moment: a thread seen asleep may
// be woken by one read after it (a decoder handing a picture to the converter), which is asleep
// again by its own turn. So the threads must be seen asleep at several looks in a row, a moment
// apart: a woken thread shows as running at a later look, or has done its work by then.
inline void letThreadsCatchUp() {
  constexpr int kQuietLooks = 3;
  std::this_thread::sleep_for(std::chrono::milliseconds(3));
  int quiet = 0;
  waitUntil([&] { return (quiet = otherThreadsAsleep() ? quiet + 1 : 0) >= kQuietLooks; }, kPatience,
            std::chrono::milliseconds(1));
}

// Advances the clock by `step` seconds at a time until `done` holds, letting the threads catch up
// and running the main run loop after each step so that their reports arrive. The clock
// goes on for at least `clockLimit` seconds, and on until a generous real-time allowance is used
// up: on a slow machine (a sanitizer build) the threads lag behind the clock, and what they are
// late with only needs more real time.
inline bool stepClockUntil(platform::ManualClock& clock, const std::function<bool()>& done, double step,
                           double clockLimit) {
  const auto giveUp = std::chrono::steady_clock::now() + kPatience;
  for (double t = 0; t < clockLimit || std::chrono::steady_clock::now() < giveUp; t += step) {
    if (platform::RunLoop::main().runUntil(done, std::chrono::milliseconds(5))) return true;
    clock.advanceSeconds(step);
    letThreadsCatchUp();
    // What they handed to the main thread meanwhile runs before the clock moves again: on a busy
    // machine the few milliseconds of the run above may not get through it, and the reports
    // would then fall behind the clock step after step.
    platform::RunLoop::main().poll();
  }
  return done();
}

}  // namespace testsupport
