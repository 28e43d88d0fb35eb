// A decoder handed over is waited for and released off the main thread, which goes on at once;
// the program's last wait covers every one of them.
#include "platform/foundation/FinishingDecoders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace platform {
namespace {

TEST(FinishingDecoders, TheOwnerGoesOnWhileTheDecoderFinishesAndTheLastWaitCoversIt) {
  std::atomic<bool> mayEnd{false};
  std::atomic<bool> joined{false};
  auto decoder = std::make_shared<int>(7);
  std::weak_ptr<int> watched = decoder;
  // The decoder's threads end only once the test lets them: the hand-over returns meanwhile.
  FinishingDecoders::finish(std::move(decoder), [&] {
    while (!mayEnd.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    joined = true;
  });
  EXPECT_FALSE(watched.expired()) << "released before its threads ended";
  EXPECT_FALSE(joined.load());
  mayEnd = true;
  FinishingDecoders::waitForAll();
  EXPECT_TRUE(joined.load());
  EXPECT_TRUE(watched.expired());
}

TEST(FinishingDecoders, ManyHandedOverInTurnAreAllReleased) {
  std::vector<std::weak_ptr<int>> watched;
  for (int i = 0; i < 50; ++i) {
    auto decoder = std::make_shared<int>(i);
    watched.push_back(decoder);
    FinishingDecoders::finish(std::move(decoder), [] {});
  }
  FinishingDecoders::waitForAll();
  for (const auto& w : watched) EXPECT_TRUE(w.expired());
}

}  // namespace
}  // namespace platform
