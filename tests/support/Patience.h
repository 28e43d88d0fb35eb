#pragma once
// How long a test waits for something bound to happen. Generous on purpose: on a heavily loaded
// machine (every test program at once on two cores, or a sanitizer build) the wait only grows
// longer, it never fails.
#include <chrono>

namespace testsupport {

inline constexpr std::chrono::seconds kPatience{60};

}  // namespace testsupport
