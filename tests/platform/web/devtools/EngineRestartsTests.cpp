/*
 * Drives the restart policy with invented times instead of a clock: when a new start is allowed
 * after a failure, when the policy gives up, and what clears its count.
 */
#include <gtest/gtest.h>

#include "platform/web/EngineRestarts.h"

namespace platform {
namespace {

TimePoint at(double s) { return TimePoint{} + seconds(1000 + s); }

TEST(EngineRestarts, QuickFailuresPauseLongerEachTimeUntilTheStartsStop) {
  EngineRestarts restarts;
  EXPECT_TRUE(restarts.mayStart(at(0)));
  EXPECT_FALSE(restarts.isDown());
  double now = 0;
  for (int failure = 1; failure < EngineRestarts::kMaxQuickFailures; ++failure) {
    SCOPED_TRACE(failure);
    restarts.started(at(now));
    restarts.ended(at(now + 0.5));  // dies soon after its start
    // The first failure allows a start at once; the second waits kFirstPauseSeconds, the third
    // twice that, the fourth four times. Each pause is probed 0.01 s before its end and exactly at
    // it.
    EXPECT_TRUE(restarts.isDown());
    // The first quick failure may be bad luck (a killed engine): it starts again at once.
    const double pause = failure == 1 ? 0 : EngineRestarts::kFirstPauseSeconds * (1 << (failure - 2));
    if (pause > 0) {
      EXPECT_FALSE(restarts.mayStart(at(now + 0.5 + pause - 0.01)));
    }
    EXPECT_TRUE(restarts.mayStart(at(now + 0.5 + pause)));
    now += 0.5 + pause;
  }
  // The loop stopped one failure short, so this is the last one allowed; a failed start counts
  // like a quick end.
  restarts.failedToStart(at(now));
  EXPECT_TRUE(restarts.gaveUp());
  EXPECT_FALSE(restarts.mayStart(at(now + 1e6)));
}

TEST(EngineRestarts, AnEngineThatRanSteadilyStartsAgainAtOnceAndIsForgiven) {
  EngineRestarts restarts;
  // One failure short of giving up, so the quick end at 200.1 would be the last if the steady run
  // had not cleared the count.
  for (int i = 0; i < EngineRestarts::kMaxQuickFailures - 1; ++i) restarts.failedToStart(at(0));
  restarts.started(at(100));
  restarts.ended(at(100 + EngineRestarts::kSteadySeconds));
  EXPECT_TRUE(restarts.isDown());
  EXPECT_TRUE(restarts.mayStart(at(100 + EngineRestarts::kSteadySeconds)));
  restarts.started(at(200));
  EXPECT_FALSE(restarts.isDown());
  restarts.ended(at(200.1));  // one quick failure after the pardon: not the last one
  EXPECT_FALSE(restarts.gaveUp());
}

TEST(EngineRestarts, AnEndOnPurposeIsNoFailure) {
  EngineRestarts restarts;
  restarts.started(at(0));
  restarts.shutDown();
  EXPECT_FALSE(restarts.isDown());
  EXPECT_TRUE(restarts.mayStart(at(0)));
}

}  // namespace
}  // namespace platform
