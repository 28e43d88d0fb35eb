/*
 * Exercises the queue between a producer of data blocks and a decoder's blocking reads. Blocks go
 * in through enqueue or the bounded enqueueWithinBounds, and readMaxLength copies them out,
 * splitting or joining blocks to suit the read mode. A read on an empty queue waits, so each test
 * queues enough data, ends the stream with an empty block, closes the reader or cancels the
 * thread. The threaded tests check that a wait ends with either a byte count or kStreamFinished.
 */
#include "session/decoding/BlockQueueReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/WorkerThread.h"
#include "tests/support/Patience.h"

namespace tandor {
namespace {

using Reads = BlockQueueReader::Reads;

// Every read overwrites the same buffer, since just the returned counts matter here. The number of
// reads is fixed, so the caller must have queued an end of stream or the last reads would wait.
std::vector<std::int32_t> readSizes(BlockQueueReader& reader, std::uint32_t maxLength, int reads) {
  std::vector<std::int32_t> sizes;
  std::vector<std::uint8_t> buffer(maxLength);
  for (int i = 0; i < reads; ++i) sizes.push_back(reader.readMaxLength(buffer.data(), maxLength));
  return sizes;
}

TEST(BlockQueueReader, ReadsBlocksOneAtATimeOrFillingTheRequest) {
  struct Case {
    Reads reads;
    std::vector<std::int32_t> sizes;
  } cases[] = {
      {Reads::OneBlock, {4, 4, 2, 3, kStreamFinished, kStreamFinished}},
      // The last byte, copied when the end arrives, is discarded with it.
      {Reads::FillRequest, {4, 4, 4, kStreamFinished, kStreamFinished, kStreamFinished}},
  };
  // With requests of 4 bytes, OneBlock splits the 10 bytes into 4, 4 and 2 and then returns the 3
  // alone. FillRequest joins the leftover 2 with 2 bytes of the next block, which leaves one byte
  // before the end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reads == Reads::OneBlock ? "one block" : "fill request");
    BlockQueueReader reader(c.reads);
    reader.enqueue(DataBlock(std::vector<std::uint8_t>(10, 1)));
    reader.enqueue(DataBlock(std::vector<std::uint8_t>(3, 2)));
    reader.enqueue({});  // an empty block ends the stream
    EXPECT_EQ(readSizes(reader, 4, 6), c.sizes);
  }
}

// Video that nobody reads is bounded both in blocks (a flood of tiny pictures) and in bytes
// (large ones); the end of the stream always has room.
TEST(BlockQueueReader, TheVideoWaitingToBeReadIsBoundedInBlocksAndBytes) {
  struct Case {
    const char* name;
    std::size_t blockSize;
    std::size_t taken;
  } cases[] = {
      {"tiny blocks", 16, BlockQueueReader::kMaxQueuedBlocks},
      {"large blocks", 1024 * 1024, BlockQueueReader::kMaxQueuedBytes / (1024 * 1024)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlockQueueReader reader;
    std::size_t taken = 0;
    // The 1000 offers must exceed both limits, or the refusal checked below would not be reached.
    // A refused block must add nothing to queuedBytes.
    for (int i = 0; i < 1000; ++i) {
      if (reader.enqueueWithinBounds(DataBlock(std::vector<std::uint8_t>(c.blockSize, 7)))) ++taken;
    }
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(reader.queuedBytes(), taken * c.blockSize);
    EXPECT_FALSE(reader.enqueueWithinBounds({1}));
    EXPECT_TRUE(reader.enqueueWithinBounds({}));
  }
}

TEST(BlockQueueReader, CopiesTheBytesInOrder) {
  for (Reads reads : {Reads::OneBlock, Reads::FillRequest}) {
    BlockQueueReader reader(reads);
    reader.enqueue({1, 2, 3, 4, 5});
    reader.enqueue({6, 7});
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[3];
    // No end is queued, so the loop stops on the byte total; another read would wait. OneBlock
    // returns 3, 2 and 2 bytes, FillRequest 3, 3 and 1.
    while (out.size() < 7) {
      auto n = reader.readMaxLength(buffer, sizeof buffer);
      ASSERT_GT(n, 0);
      out.insert(out.end(), buffer, buffer + n);
    }
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7}));
  }
}

TEST(BlockQueueReader, OnceFinishedAnswersAtOnceAndTakesNothingMore) {
  BlockQueueReader reader;
  reader.enqueue({});
  reader.enqueue({9});  // left behind by the finished stream
  std::uint8_t byte = 0;
  EXPECT_EQ(reader.readMaxLength(&byte, 1), kStreamFinished);
  // A second read must not wait for (or take) another block.
  EXPECT_EQ(reader.readMaxLength(&byte, 1), kStreamFinished);
  // The block holding 9 still counts: finishing a stream leaves the queue as it is, unlike
  // close().
  EXPECT_EQ(reader.queuedBlocks(), 1);
}

TEST(BlockQueueReader, CloseWakesTheWaitingReadAndDropsLaterBlocks) {
  BlockQueueReader reader;
  std::atomic<std::int32_t> answer{0};
  std::atomic<bool> done{false};
  platform::WorkerThread thread;
  thread.start([&] {
    std::uint8_t byte;
    answer = reader.readMaxLength(&byte, 1);  // waits: nothing is queued
    done = true;
  });
  reader.enqueue({7});
  // The worker stores answer before done, so once done is seen the answer is ready to check.
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return done.load(); }, testsupport::kPatience));
  EXPECT_EQ(answer, 1);
  done = false;
  thread.join();

  platform::WorkerThread second;
  second.start([&] {
    std::uint8_t byte;
    answer = reader.readMaxLength(&byte, 1);
    done = true;
  });
  // Closing may happen before or after the second thread starts its read; both orders must give
  // kStreamFinished.
  reader.close();
  second.join();
  EXPECT_EQ(answer, kStreamFinished);
  EXPECT_FALSE(reader.enqueue({1, 2, 3}));
  EXPECT_EQ(reader.queuedBlocks(), 0);
}

TEST(BlockQueueReader, CloseDropsWhatIsStillQueued) {
  BlockQueueReader reader;
  for (int i = 0; i < 50; ++i) reader.enqueue(DataBlock(std::vector<std::uint8_t>(1000, 1)));
  reader.close();
  EXPECT_EQ(reader.queuedBlocks(), 0);
  std::uint8_t byte;
  // No empty block was queued, so the end reported here comes from close() alone.
  EXPECT_EQ(reader.readMaxLength(&byte, 1), kStreamFinished);
}

TEST(BlockQueueReader, CancelledThreadReadsTheEndWithoutWaiting) {
  BlockQueueReader reader;
  // A plain integer is enough, because it is read only after join().
  std::int32_t answer = 0;
  platform::WorkerThread thread;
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
