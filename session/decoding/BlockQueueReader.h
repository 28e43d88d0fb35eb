#pragma once
// The session's video byte stream as the decoder thread reads it: blocks from the network
// queue, one block at a time (a read never spans two blocks). An empty block, or the cancelled
// reading thread, finishes the stream; from then on every read answers kStreamFinished at once
// without waiting, so stopping a decoder never hangs in a read.
#include <cstdint>
#include <optional>
#include <vector>

#include "session/decoding/QMStreamProtocol.h"
#include "session/decoding/ThreadSafeQueue.h"

namespace tandor {

using DataBlock = std::vector<std::uint8_t>;
using NetworkQueue = ThreadSafeQueue<DataBlock>;

class BlockQueueReader {
 public:
  explicit BlockQueueReader(NetworkQueue& queue) : queue_(queue) {}

  // Runs on the decoder thread.
  std::int32_t readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength);
  // After the decoder thread has ended: drains the queue and forgets the current block and the
  // finished state, ready for the next decoder.
  void reset();

 private:
  std::int32_t deliver(std::uint8_t* buffer, std::uint32_t maxLength);

  NetworkQueue& queue_;
  std::optional<DataBlock> currentBlock_;
  std::size_t currentPos_ = 0;
  bool finished_ = false;
};

}  // namespace tandor
