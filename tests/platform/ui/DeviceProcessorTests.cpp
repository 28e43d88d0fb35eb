// The processor count follows the processors the process may use: pinned to fewer cores than the
// machine has online, a decoder sized by it starts no more threads than those cores run.
#include <gtest/gtest.h>

#include <sched.h>

#include <vector>

#include "platform/ui/Device.h"

namespace {

// Restores the calling thread's affinity mask when it goes.
struct AffinityGuard {
  cpu_set_t saved;
  AffinityGuard() {
    CPU_ZERO(&saved);
    ::sched_getaffinity(0, sizeof saved, &saved);
  }
  ~AffinityGuard() { ::sched_setaffinity(0, sizeof saved, &saved); }
};

}  // namespace

TEST(DeviceProcessors, TheCountIsThatOfTheAffinityMask) {
  AffinityGuard guard;
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &guard.saved)) allowed.push_back(cpu);
  }
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(platform::Device::processorCount(), static_cast<int>(allowed.size()));
  for (std::size_t pinned = 1; pinned <= std::min<std::size_t>(2, allowed.size()); ++pinned) {
    SCOPED_TRACE(pinned);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (std::size_t i = 0; i < pinned; ++i) CPU_SET(allowed[i], &mask);
    ASSERT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
    EXPECT_EQ(platform::Device::processorCount(), static_cast<int>(pinned));
  }
}
