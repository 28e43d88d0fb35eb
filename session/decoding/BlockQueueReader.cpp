/*
 * Moves video blocks from the thread that queues them to the thread that reads them, and hands out
 * their bytes in whatever lengths the reads ask for. A read takes a block off the queue, copies
 * from it over as many calls as it needs and drops it at its last byte. The two sides share the
 * queue and the atomic byte count; the current block, its position and the finished flag belong to
 * the reading side.
 */
#include "session/decoding/BlockQueueReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/foundation/WorkerThread.h"

namespace tandor {

bool BlockQueueReader::enqueue(DataBlock block) {
  const std::size_t size = block.size();
  // Counted before the reader can see the block: added afterwards, the size could be subtracted
  // first and wrap the unsigned count.
  queuedBytes_ += size;
  if (queue_.enqueue(std::move(block))) return true;
  queuedBytes_ -= size;
  return false;
}

bool BlockQueueReader::enqueueWithinBounds(DataBlock block) {
  if (!block.empty() && (queuedBlocks() >= kMaxQueuedBlocks || queuedBytes() + block.size() > kMaxQueuedBytes)) {
    return false;
  }
  return enqueue(std::move(block));
}

void BlockQueueReader::close() {
  queue_.close();
  queue_.flush();
}

std::int32_t BlockQueueReader::readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) {
  const std::size_t wanted = std::min<std::uint32_t>(maxLength, INT32_MAX);
  if (wanted == 0) return 0;
  std::size_t copied = 0;
  while (copied < wanted) {
    // At the end of the stream, bytes already copied in this call are discarded.
    if (!haveBlock(copied == 0)) return kStreamFinished;
    if (!currentBlock_) break;  // nothing queued, and something was copied already
    copied += copyOut(buffer + copied, wanted - copied);
    if (reads_ == Reads::OneBlock) break;
  }
  return static_cast<std::int32_t>(copied);
}

bool BlockQueueReader::haveBlock(bool mayWait) {
  if (currentBlock_) return true;
  if (finished_ || platform::WorkerThread::currentThreadIsCancelled()) {
    finished_ = true;
    return false;
  }
  std::optional<DataBlock> block = mayWait ? queue_.dequeue() : queue_.tryDequeue();
  if (block) queuedBytes_ -= block->size();
  // Without waiting, an empty queue that is still open answers true with no current block, which
  // tells readMaxLength to return what it has copied.
  if (!mayWait && !block) return !queue_.isClosed();
  if (!block || block->empty() || platform::WorkerThread::currentThreadIsCancelled()) {
    finished_ = true;
    return false;
  }
  currentBlock_ = std::move(block);
  currentPos_ = 0;
  return true;
}

std::size_t BlockQueueReader::copyOut(std::uint8_t* buffer, std::size_t maxLength) {
  const std::size_t count = std::min(currentBlock_->size() - currentPos_, maxLength);
  std::memcpy(buffer, currentBlock_->data() + currentPos_, count);
  currentPos_ += count;
  if (currentPos_ == currentBlock_->size()) {
    currentBlock_.reset();
    currentPos_ = 0;
  }
  return count;
}

}  // namespace tandor
