// The display goes on with the latest waiting picture due by the clock: the ones before it are
// passed over, none is passed over while the clock is behind them, and none comes out of order.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/media/DuePictures.h"

namespace platform {
namespace {

TEST(DuePicturesTest, TheLatestPictureDueByTheClockIsTheOneToGoOnWith) {
  struct Case {
    const char* name;
    std::vector<double> times;
    std::optional<double> clock;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"the clock does not run yet", {0.0, 0.033}, std::nullopt, std::nullopt},
      {"nothing waits", {}, 1.0, std::nullopt},
      {"a machine that keeps up: every picture ahead of the clock", {1.0, 1.033, 1.067}, 0.99, std::nullopt},
      {"the first is due, the next is not: nothing is passed over", {1.0, 1.033, 1.067}, 1.01, 0},
      {"due exactly at its time", {1.0, 1.033}, 1.0, 0},
      {"behind: the ones before the latest due are passed over", {1.0, 1.033, 1.067, 1.1}, 1.07, 2},
      {"far behind: the last one waiting", {1.0, 1.033, 1.067}, 5.0, 2},
      {"the picture at a start time stands in for the time before it", {3.0, 3.033}, 3.0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(latestDuePicture(c.times, c.clock), c.expected);
  }
}

}  // namespace
}  // namespace platform
