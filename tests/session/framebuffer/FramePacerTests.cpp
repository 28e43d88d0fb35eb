#include "session/framebuffer/FramePacer.h"

#include <gtest/gtest.h>

namespace tandor {
namespace {

TEST(FramePacer, ShowsFramesUpToOnePeriodLateAndDropsLaterOnes) {
  FramePacer pacer(25);  // one period: 0.04 s
  struct Step {
    double now;
    bool show;
    double due;
  } steps[] = {
      {100.00, true, 100.00},   // the first frame is due when it arrives
      {100.07, true, 100.04},   // 0.03 s late: shown at once
      {100.13, false, 100.08},  // 0.05 s late: dropped
      {100.13, true, 100.16},   // due two periods after the dropped one's time; early, so waited for
      {100.16, true, 100.20},   // one period after a shown frame
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "at " << s.now);
    auto decision = pacer.frameDecoded(s.now);
    EXPECT_EQ(decision.show, s.show);
    EXPECT_NEAR(decision.due, s.due, 1e-9);
  }
}

TEST(FramePacer, SkippingRestartsTheScheduleFromNow) {
  FramePacer pacer(25);
  pacer.frameDecoded(10.0);
  pacer.skipped(12.0);
  auto decision = pacer.frameDecoded(12.01);
  EXPECT_TRUE(decision.show);
  EXPECT_NEAR(decision.due, 12.04, 1e-9);
}

TEST(FramePacer, WithoutAFrameRateEveryFrameIsShownAtOnce) {
  FramePacer pacer(0);
  for (double now : {1.0, 1.0, 50.0}) {
    auto decision = pacer.frameDecoded(now);
    EXPECT_TRUE(decision.show);
    EXPECT_EQ(decision.due, now);
  }
  EXPECT_FALSE(FramePacer::exceeds(1000, 0, 0.3));
}

TEST(FramePacer, LatencyThresholdsInPackets) {
  struct Case {
    long packets;
    double seconds;
    bool exceeds;
  } cases[] = {{8, 0.3, true}, {7, 0.3, false}, {3, 0.1, true}, {2, 0.1, false}, {0, 0.0, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(FramePacer::exceeds(c.packets, 25, c.seconds), c.exceeds) << c.packets << " packets, " << c.seconds;
  }
}

}  // namespace
}  // namespace tandor
