#pragma once
// A video byte stream that a decoder thread reads through the "internal" input: the network
// queue of blocks that the main thread fills, and the read position in it. The blocks share
// their bytes with the socket's reads and are read in place: the one copy a byte goes through
// on its way from the socket to the decoder is into the demuxer's buffer. The input holds this
// object, never the decoder or the session view: the view is always released on the main
// thread, and a decoder by its owner (or, once its threads have ended, by FinishingDecoders).
//
// An empty block, close(), or the cancelled reading thread finishes the stream; from then on
// every read answers kStreamFinished at once without waiting. Once closed, queued blocks are
// dropped, so nothing piles up behind a reader that has given up.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/ByteBlock.h"
#include "session/decoding/QMStreamProtocol.h"
#include "session/decoding/ThreadSafeQueue.h"

namespace tandor {

using DataBlock = platform::ByteBlock;
using NetworkQueue = ThreadSafeQueue<DataBlock>;

class BlockQueueReader : public QMStreamProtocol {
 public:
  // How a read consumes blocks: never more than one block per read, or filling the request
  // from as many queued blocks as there are (waiting only while nothing has been copied; bytes
  // copied when the end of the stream is reached are discarded with it).
  enum class Reads { OneBlock, FillRequest };

  explicit BlockQueueReader(Reads reads = Reads::OneBlock) : reads_(reads) {}

  // The bound of the video waiting to be read, the same for every session decoder: a server
  // that sends faster than its stream decodes has what goes beyond it dropped.
  static constexpr std::size_t kMaxQueuedBytes = 16 * 1024 * 1024;
  static constexpr long kMaxQueuedBlocks = 256;

  // Main thread: queues one block; answers false (and drops it) once the stream is closed.
  bool enqueue(DataBlock block);
  // Main thread: queues one block when the bounds leave room for it; answers false (and drops
  // it) when they do not, or once the stream is closed. The empty block that ends the stream
  // always has room.
  bool enqueueWithinBounds(DataBlock block);
  // Any thread: finishes the stream, wakes a waiting read and drops what is still queued.
  void close();
  bool isClosed() const { return queue_.isClosed(); }
  long queuedBlocks() const { return queue_.length(); }
  // The bytes of the queued blocks, the one being read aside.
  std::size_t queuedBytes() const { return queuedBytes_.load(); }

  // The reading thread.
  std::int32_t readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) override;

 private:
  // Makes sure a block is being read; false when the stream is finished.
  bool haveBlock(bool mayWait);
  std::size_t copyOut(std::uint8_t* buffer, std::size_t maxLength);

  const Reads reads_;
  NetworkQueue queue_;
  std::atomic<std::size_t> queuedBytes_{0};
  std::optional<DataBlock> currentBlock_;
  std::size_t currentPos_ = 0;
  bool finished_ = false;
};

}  // namespace tandor
