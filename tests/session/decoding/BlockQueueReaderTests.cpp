#include "session/decoding/BlockQueueReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "session/decoding/WorkerThread.h"

namespace tandor {
namespace {

std::vector<std::int32_t> readSizes(BlockQueueReader& reader, std::uint32_t maxLength, int reads) {
  std::vector<std::int32_t> sizes;
  std::vector<std::uint8_t> buffer(maxLength);
  for (int i = 0; i < reads; ++i) sizes.push_back(reader.readMaxLength(buffer.data(), maxLength));
  return sizes;
}

TEST(BlockQueueReader, DeliversBlocksInPiecesNeverSpanningTwo) {
  NetworkQueue queue;
  BlockQueueReader reader(queue);
  queue.enqueue(DataBlock(10, 1));
  queue.enqueue(DataBlock(3, 2));
  queue.enqueue({});
  EXPECT_EQ(readSizes(reader, 4, 6), (std::vector<std::int32_t>{4, 4, 2, 3, kStreamFinished, kStreamFinished}));
}

TEST(BlockQueueReader, CopiesTheBytesInOrder) {
  NetworkQueue queue;
  BlockQueueReader reader(queue);
  queue.enqueue({1, 2, 3, 4, 5});
  queue.enqueue({6, 7});
  std::vector<std::uint8_t> out;
  std::uint8_t buffer[3];
  while (out.size() < 7) {
    auto n = reader.readMaxLength(buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    out.insert(out.end(), buffer, buffer + n);
  }
  EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
}

TEST(BlockQueueReader, OnceFinishedAnswersAtOnceUntilReset) {
  NetworkQueue queue;
  BlockQueueReader reader(queue);
  queue.enqueue({});
  queue.enqueue({9});  // left behind by the finished stream
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.readMaxLength(&byte, 1), kStreamFinished);
  // A second read must not wait for (or take) another block.
  EXPECT_EQ(reader.readMaxLength(&byte, 1), kStreamFinished);
  EXPECT_EQ(queue.length(), 1);
  reader.reset();
  EXPECT_EQ(queue.length(), 0);
  queue.enqueue({5});
  EXPECT_EQ(reader.readMaxLength(&byte, 1), 1);
  EXPECT_EQ(byte, 5);
}

TEST(BlockQueueReader, CancelledThreadReadsTheEndWithoutWaiting) {
  NetworkQueue queue;
  BlockQueueReader reader(queue);
  std::int32_t answer = 0;
  WorkerThread thread;
  thread.cancel();  // cancelled before it runs: its first read must not block on the empty queue
  thread.start([&] {
    std::uint8_t byte;
    answer = reader.readMaxLength(&byte, 1);
  });
  thread.join();
  EXPECT_EQ(answer, kStreamFinished);
}

}  // namespace
}  // namespace tandor
