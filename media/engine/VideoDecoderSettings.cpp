#include "media/engine/VideoDecoderSettings.h"

#include <sched.h>

#include <array>
#include <thread>
#include <utility>

namespace tandor {

long halfSizeLimitForModel(std::string_view model) {
  static constexpr std::array<std::pair<std::string_view, long>, 7> kLimits{{
      {"iPad1,1", 786432},
      {"iPhone2,1", 345600},
      {"iPhone3,1", 786432},
      {"iPhone4,1", 921600},
      {"iPad2,1", 2073600},
      {"iPod4,1", 786432},
      {"iPod3,1", 345600},
  }};
  for (const auto& [name, limit] : kLimits) {
    if (model == name) return limit;
  }
  return 16777216;
}

int getNumCores() {
  // The processors this process may run on: more decoding threads than those only take turns.
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) return CPU_COUNT(&allowed);
  unsigned count = std::thread::hardware_concurrency();
  return count == 0 ? 1 : static_cast<int>(count);
}

}  // namespace tandor
