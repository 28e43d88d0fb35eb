/*
 * Turns the allocation text into thresholds and picks a banner by comparing a draw with them in
 * order.
 */
#include "shell/AdsAllocation.h"

#include "platform/foundation/Text.h"

namespace tandor {

AdsAllocation parseAdsAllocation(const std::optional<std::string>& text) {
  AdsAllocation allocation;
  if (!text) return allocation;
  int* thresholds[] = {&allocation.a0, &allocation.a1, &allocation.a2, &allocation.a3};
  auto pieces = platform::text::split(*text, ",");
  for (std::size_t i = 0; i < pieces.size() && i < std::size(thresholds); ++i) {
    *thresholds[i] = platform::text::intValue(pieces[i]);
  }
  return allocation;
}

// The tests run in order, so thresholds 30,60,80 give the network for 29, the platform for 30,
// nothing for 79 and the house ad for 80.
BannerChoice chooseBanner(const AdsAllocation& allocation, int draw) {
  if (draw < allocation.a0) return BannerChoice::Network;
  if (draw < allocation.a1) return BannerChoice::Platform;
  if (draw >= allocation.a2) return BannerChoice::HouseAd;
  return BannerChoice::Nothing;
}

}  // namespace tandor
