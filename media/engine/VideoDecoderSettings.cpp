#include "media/engine/VideoDecoderSettings.h"

#include <array>
#include <utility>

#include "platform/ui/Device.h"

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

// The processors this process may run on: more decoding threads than those only take turns.
int getNumCores() { return platform::Device::processorCount(); }

}  // namespace tandor
