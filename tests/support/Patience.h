#pragma once
// How long a test waits for something bound to happen. Generous on purpose: on a heavily loaded
// machine (every test program at once on two cores, or a sanitizer build) the wait only grows
// longer, it never fails.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/foundation/RunLoop.h"

namespace testsupport {

inline constexpr std::chrono::seconds kPatience{60};

// A program built with a sanitizer starts and runs several times slower (the address sanitizer
// also scans its whole memory for leaks as it exits): a test that times a program of its own, or
// waits for it to start, stretches those times by this factor.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kSlowdown = 4;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr int kSlowdown = 3;
#else
inline constexpr int kSlowdown = 1;
#endif

// Runs the main run loop until `condition` holds or `patience` passes; answers the condition.
inline bool runUntil(const std::function<bool()>& condition, std::chrono::seconds patience = kPatience) {
  return platform::RunLoop::main().runUntil(condition, patience);
}

// Waits without running the main run loop, for what other threads or processes bring about:
// looks every `interval` until `condition` holds or `patience` passes; answers the condition.
template <class Rep = std::chrono::seconds::rep, class Period = std::chrono::seconds::period>
bool waitUntil(const std::function<bool()>& condition, std::chrono::duration<Rep, Period> patience = kPatience,
               std::chrono::steady_clock::duration interval = std::chrono::milliseconds(5)) {
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(patience);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= giveUp) return condition();
    std::this_thread::sleep_for(interval);
  }
  return true;
}

}  // namespace testsupport

// Every test waits the same way, whatever namespace it is written in.
using testsupport::runUntil;
