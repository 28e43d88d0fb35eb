#include "platform/foundation/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "tests/support/Patience.h"

using platform::WorkerThread;
using platform::WorkerThreads;

namespace {

// Work that runs until its thread is cancelled, then records that it saw the cancellation.
auto untilCancelled(std::atomic<int>& running, std::atomic<int>& sawCancel) {
  return [&running, &sawCancel] {
    running.fetch_add(1);
    while (!WorkerThread::currentThreadIsCancelled()) std::this_thread::yield();
    sawCancel.fetch_add(1);
  };
}

}  // namespace

TEST(WorkerThread, OnlyTheCancelledThreadReadsItsCancellation) {
  std::atomic<int> running{0}, sawCancel{0};
  WorkerThread cancelled, other;
  cancelled.start(untilCancelled(running, sawCancel));
  other.start(untilCancelled(running, sawCancel));
  ASSERT_TRUE(runUntil([&] { return running.load() == 2; }));
  cancelled.cancel();
  cancelled.join();
  EXPECT_TRUE(cancelled.isFinished());
  EXPECT_EQ(sawCancel.load(), 1);
  EXPECT_FALSE(other.isFinished());
  EXPECT_FALSE(WorkerThread::currentThreadIsCancelled());  // the test's own thread is no worker
  other.cancel();
  other.join();
  EXPECT_EQ(sawCancel.load(), 2);
}

TEST(WorkerThread, DestroyingItCancelsAndWaitsForTheBody) {
  std::atomic<int> running{0}, sawCancel{0};
  {
    WorkerThread thread;
    thread.start(untilCancelled(running, sawCancel));
    ASSERT_TRUE(runUntil([&] { return running.load() == 1; }));
  }
  EXPECT_EQ(sawCancel.load(), 1);
}

TEST(WorkerThread, AnOwnerReleasedOnItsOwnThreadLetsTheBodyFinish) {
  struct Owner {
    WorkerThread thread;
  };
  auto owner = std::make_shared<Owner>();
  std::atomic<bool> released{false}, cancelledAfterwards{false}, done{false};
  owner->thread.start([&, keep = owner]() mutable {
    while (!released.load()) std::this_thread::yield();
    keep.reset();  // the last reference: the owner and its thread object go here, on this thread
    cancelledAfterwards = WorkerThread::currentThreadIsCancelled();
    done = true;
  });
  owner.reset();
  released = true;
  ASSERT_TRUE(runUntil([&] { return done.load(); }));
  EXPECT_TRUE(cancelledAfterwards.load());
}

TEST(WorkerThreads, RunTheirWorkSideBySideAndCancelEveryOneWhenDestroyed) {
  std::atomic<int> running{0}, sawCancel{0};
  {
    WorkerThreads threads;
    for (int i = 0; i < 3; ++i) threads.start(untilCancelled(running, sawCancel));
    // All three run at once: none of them ends before it is cancelled.
    ASSERT_TRUE(runUntil([&] { return running.load() == 3; }));
  }
  EXPECT_EQ(sawCancel.load(), 3);
}

TEST(WorkerThreads, JoinWaitsForWorkStartedAfterOthersEnded) {
  WorkerThreads threads;
  std::atomic<int> ran{0};
  threads.start([&] { ran.fetch_add(1); });
  threads.join();
  EXPECT_EQ(ran.load(), 1);
  // Starting again, after the first has ended and is cleared away, still runs and waits for each.
  for (int i = 0; i < 4; ++i) threads.start([&] { ran.fetch_add(1); });
  threads.join();
  EXPECT_EQ(ran.load(), 5);
}
