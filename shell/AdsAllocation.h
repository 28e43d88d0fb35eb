#pragma once
// Which banner the strip puts up: the allocation text ("QuilmAdsAllocate") holds cumulative
// thresholds on a draw of 0..99. Draws below a0 give the network banner, from a0 up to below a1
// the platform banner, from a1 up to below a2 nothing, from a2 on the house ad; a3 is read but
// plays no part.
#include <optional>
#include <string>

namespace tandor {

struct AdsAllocation {
  int a0 = 100, a1 = 0, a2 = 0, a3 = 0;
  bool operator==(const AdsAllocation&) const = default;
};

enum class BannerChoice { Network, Platform, Nothing, HouseAd };

// The first four comma-separated pieces of `text`, each read as an integer (a piece that is no
// number counts 0); missing pieces and an absent text keep the defaults 100, 0, 0, 0.
AdsAllocation parseAdsAllocation(const std::optional<std::string>& text);

// The banner for a draw of 0..99.
BannerChoice chooseBanner(const AdsAllocation& allocation, int draw);

}  // namespace tandor
