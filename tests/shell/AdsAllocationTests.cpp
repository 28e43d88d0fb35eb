/*
 * Checks how the stored allocation text becomes four thresholds, and how a draw from 0 to 99 picks
 * a banner from them. The draw is held against the thresholds in order, and the house ad takes
 * what is left over.
 */
#include <gtest/gtest.h>

#include <map>

#include "shell/AdsAllocation.h"

using namespace tandor;

TEST(AdsAllocation, ParsingKeepsDefaultsForMissingPiecesAndReadsJunkAsZero) {
  struct Case {
    std::optional<std::string> text;
    AdsAllocation expected;
  };
  // Absent text keeps the default 100, but empty text counts as one junk piece and turns it into
  // 0. A fifth piece is ignored, and blanks around a number do no harm.
  const Case cases[] = {
      {std::nullopt, {100, 0, 0, 0}},
      {"40", {40, 0, 0, 0}},
      {"30,60,80,100", {30, 60, 80, 100}},
      {"10,20,30,40,50", {10, 20, 30, 40}},
      {"abc,50", {0, 50, 0, 0}},
      {" 25 ,x5,70", {25, 0, 70, 0}},
      {"", {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseAdsAllocation(c.text), c.expected) << c.text.value_or("(absent)");
  }
}

// Every draw from 0 to 99 once: how often each banner comes up is its percentage.
TEST(AdsAllocation, EachAllocationSharesTheDrawsAsItsThresholdsSay) {
  struct Case {
    std::optional<std::string> text;
    int network, platform, nothing, houseAd;
  };
  // Thresholds are cumulative: 30,60,80 gives 30, 30 and 20 draws, leaving 20. With "40" the
  // fourth value is 0, yet draws 40 to 99 still reach the house ad.
  const Case cases[] = {
      {std::nullopt, 100, 0, 0, 0},     {"0,0,0,0", 0, 0, 0, 100}, {"0,0,100,100", 0, 0, 100, 0},
      {"50,100,100,100", 50, 50, 0, 0}, {"40", 40, 0, 0, 60},      {"30,60,80,100", 30, 30, 20, 20},
  };
  for (const auto& c : cases) {
    std::map<BannerChoice, int> counts;
    auto allocation = parseAdsAllocation(c.text);
    for (int draw = 0; draw < 100; ++draw) ++counts[chooseBanner(allocation, draw)];
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(counts[BannerChoice::Network], c.network);
    EXPECT_EQ(counts[BannerChoice::Platform], c.platform);
    EXPECT_EQ(counts[BannerChoice::Nothing], c.nothing);
    EXPECT_EQ(counts[BannerChoice::HouseAd], c.houseAd);
  }
}

TEST(AdsAllocation, ThresholdsAreExclusiveAtTheirBoundaries) {
  auto allocation = parseAdsAllocation("30,60,80,100");
  EXPECT_EQ(chooseBanner(allocation, 29), BannerChoice::Network);
  EXPECT_EQ(chooseBanner(allocation, 30), BannerChoice::Platform);
  EXPECT_EQ(chooseBanner(allocation, 59), BannerChoice::Platform);
  EXPECT_EQ(chooseBanner(allocation, 60), BannerChoice::Nothing);
  EXPECT_EQ(chooseBanner(allocation, 79), BannerChoice::Nothing);
  EXPECT_EQ(chooseBanner(allocation, 80), BannerChoice::HouseAd);
}
