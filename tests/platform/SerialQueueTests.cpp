#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/foundation/SerialQueue.h"

using platform::SerialQueue;

TEST(SerialQueue, JobsFromManyThreadsRunOneAtATimeInTheOrderEachThreadGaveThem) {
  SerialQueue queue;
  std::atomic<int> running{0};
  bool overlapped = false;
  std::vector<std::vector<int>> seen(4);  // touched only by the worker
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t) {
    producers.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) {
        queue.async([&, t, i] {
          if (running.fetch_add(1) != 0) overlapped = true;
          seen[t].push_back(i);
          running.fetch_sub(1);
        });
      }
    });
  }
  for (auto& p : producers) p.join();
  queue.waitUntilIdle();
  EXPECT_FALSE(overlapped);
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(s[i], i);
  }
}

TEST(SerialQueue, DestroyingItRunsTheJobsAlreadyQueued) {
  int ran = 0;
  {
    SerialQueue queue;
    for (int i = 0; i < 50; ++i) queue.async([&] { ++ran; });
  }
  EXPECT_EQ(ran, 50);
}
