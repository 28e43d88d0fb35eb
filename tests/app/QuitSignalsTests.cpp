// The quit signals' answer on the program's main run loop.
#include "app/QuitSignals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"

namespace {

// A quit signal stops the run loop at the end of the work it is doing, not behind the work
// queued for it: a server's flood can queue seconds of it.
TEST(QuitSignalsTest, AQuitStopsTheRunLoopBeforeTheWorkQueuedBehindIt) {
  auto& loop = platform::RunLoop::main();
  tandor::QuitSignals quitSignals(loop);
  constexpr int kQueued = 10000;
  // Shared with the work left queued, which outlives the test.
  auto ran = std::make_shared<int>(0);
  bool quitNoted = false;
  loop.performOnMainThread([&, ran] {
    ++*ran;
    ::kill(::getpid(), SIGTERM);
    quitNoted = testsupport::waitUntil([&] { return quitSignals.received(); }, std::chrono::seconds(60));
  });
  for (int i = 0; i < kQueued; ++i) loop.performOnMainThread([ran] { ++*ran; });
  loop.run();
  ASSERT_TRUE(quitNoted);
  EXPECT_LT(*ran, kQueued);
}

}  // namespace
