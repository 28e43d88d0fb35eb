#include "session/decoding/BlockQueueReader.h"

#include <algorithm>
#include <cstring>

#include "session/decoding/WorkerThread.h"

namespace tandor {

std::int32_t BlockQueueReader::readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) {
  if (maxLength == 0) return 0;
  if (currentBlock_) return deliver(buffer, maxLength);
  if (finished_ || WorkerThread::currentThreadIsCancelled()) {
    finished_ = true;
    return kStreamFinished;
  }
  std::optional<DataBlock> block = queue_.dequeue();
  if (!block || block->empty() || WorkerThread::currentThreadIsCancelled()) {
    finished_ = true;
    return kStreamFinished;
  }
  currentBlock_ = std::move(block);
  currentPos_ = 0;
  return deliver(buffer, maxLength);
}

std::int32_t BlockQueueReader::deliver(std::uint8_t* buffer, std::uint32_t maxLength) {
  std::size_t remaining = currentBlock_->size() - currentPos_;
  std::size_t count = std::min<std::size_t>(remaining, std::min<std::uint32_t>(maxLength, INT32_MAX));
  std::memcpy(buffer, currentBlock_->data() + currentPos_, count);
  currentPos_ += count;
  if (currentPos_ == currentBlock_->size()) {
    currentBlock_.reset();
    currentPos_ = 0;
  }
  return static_cast<std::int32_t>(count);
}

void BlockQueueReader::reset() {
  queue_.flush();
  currentBlock_.reset();
  currentPos_ = 0;
  finished_ = false;
}

}  // namespace tandor
