/*
 * Checks a blocking queue for order, wake-ups, closing and flushing, first on one thread and then
 * across several. Each test builds its own queue, and in the threaded ones the main thread plays
 * the opposite role to its workers. Waits for blocked workers go through the main run loop with a
 * time limit, so a missed wake-up fails an assertion there. Workers report through atomic counters
 * and are joined before the queue they capture goes out of scope.
 */
#include "session/decoding/ThreadSafeQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tests/support/Patience.h"

namespace tandor {
namespace {

using namespace std::chrono_literals;

TEST(ThreadSafeQueue, KeepsFirstInFirstOutAcrossMixedCalls) {
  ThreadSafeQueue<std::unique_ptr<int>> queue;
  // '+' enqueues the next number, 'd' dequeues, 't' tries; each take must give the oldest.
  const std::string script = "++d+t++tdd+tt";
  int next = 0, expected = 0;
  for (char op : script) {
    if (op == '+') {
      queue.enqueue(std::make_unique<int>(next++));
    } else if (op == 'd') {
      EXPECT_EQ(**queue.dequeue(), expected++);
    } else {
      auto taken = queue.tryDequeue();
      if (expected < next) {
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(**taken, expected++);
      } else {
        EXPECT_FALSE(taken.has_value());
      }
    }
    EXPECT_EQ(queue.length(), next - expected);
  }
  EXPECT_EQ(expected, next);
  EXPECT_FALSE(queue.tryDequeue().has_value());
}

TEST(ThreadSafeQueue, EachEnqueueReleasesExactlyOneBlockedConsumer) {
  ThreadSafeQueue<int> queue;
  std::atomic<int> returned{0};
  std::vector<int> values(2, -1);
  std::vector<std::thread> consumers;
  for (int i = 0; i < 2; ++i) {
    consumers.emplace_back([&, i] {
      values[i] = queue.dequeue().value_or(-1);
      ++returned;
    });
  }
  auto& loop = platform::RunLoop::main();
  queue.enqueue(7);
  ASSERT_TRUE(loop.runUntil([&] { return returned == 1; }, testsupport::kPatience));
  // A consumer still blocked in dequeue must not count against the length.
  EXPECT_EQ(queue.length(), 0);
  EXPECT_FALSE(queue.tryDequeue().has_value());
  queue.enqueue(8);
  ASSERT_TRUE(loop.runUntil([&] { return returned == 2; }, testsupport::kPatience));
  // The elements of values are plain ints, so the joins must come before they are read. Which
  // consumer gets 7 and which gets 8 is not fixed, hence the check on the sum.
  for (auto& consumer : consumers) consumer.join();
  EXPECT_EQ(values[0] + values[1], 15);
  EXPECT_NE(values[0], values[1]);
}

TEST(ThreadSafeQueue, ManyProducersLoseNothing) {
  ThreadSafeQueue<int> queue;
  constexpr int kPerProducer = 2000;
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < kPerProducer; ++i) queue.enqueue(p * kPerProducer + i);
    });
  }
  std::vector<int> lastSeen(4, -1);
  for (int n = 0; n < 4 * kPerProducer; ++n) {
    int value = queue.dequeue().value_or(-1);
    // The value carries its producer: 6005 is number 5 from producer 3, as 6005 / 2000 = 3. An
    // empty result becomes -1, which divides to 0 and then fails the order check against producer
    // 0.
    int producer = value / kPerProducer;
    EXPECT_GT(value, lastSeen[producer]);  // each producer's objects keep their order
    lastSeen[producer] = value;
  }
  for (auto& producer : producers) producer.join();
  EXPECT_EQ(queue.length(), 0);
}

TEST(ThreadSafeQueue, CloseWakesEveryWaiterAndDrainsWhatIsLeft) {
  ThreadSafeQueue<int> queue;
  std::atomic<int> woken{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      // Nothing is ever enqueued, so only close can end this wait. A waiter that arrives after the
      // close must come back empty too.
      if (!queue.dequeue()) ++woken;
    });
  }
  queue.close();
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return woken == 3; }, testsupport::kPatience));
  for (auto& waiter : waiters) waiter.join();

  ThreadSafeQueue<int> draining;
  draining.enqueue(1);
  draining.close();
  EXPECT_FALSE(draining.enqueue(2));  // dropped once closed
  EXPECT_EQ(draining.dequeue(), 1);   // what was queued before still comes out
  EXPECT_EQ(draining.dequeue(), std::nullopt);
  EXPECT_EQ(draining.dequeue(), std::nullopt);
  EXPECT_EQ(draining.length(), 0);
}

TEST(ThreadSafeQueue, FlushDropsEverythingMadeBeforeIt) {
  ThreadSafeQueue<int> queue;
  const auto before = queue.serial();
  queue.enqueue(1);
  queue.enqueue(2);
  const auto after = queue.flush();
  EXPECT_NE(before, after);
  EXPECT_EQ(queue.length(), 0);
  EXPECT_FALSE(queue.enqueue(3, before));  // made for the old serial: dropped
  EXPECT_TRUE(queue.enqueue(4, after));
  // Without a serial, an object is accepted after the flush as well.
  queue.enqueue(5);
  EXPECT_EQ(queue.tryDequeue(), 4);
  EXPECT_EQ(queue.tryDequeue(), 5);
  EXPECT_EQ(queue.tryDequeue(), std::nullopt);
}

}  // namespace
}  // namespace tandor
