#pragma once
// A stream object for the "internal" input that reads a network queue of blocks, as the
// session connection does.
#include "session/decoding/BlockQueueReader.h"
#include "session/decoding/QMStreamProtocol.h"
#include "tests/session/fixture/VideoFixture.h"

namespace tandor {

class QueueStream : public QMStreamProtocol {
 public:
  std::int32_t readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) override {
    return reader.readMaxLength(buffer, maxLength);
  }
  void enqueuePieces(const std::vector<std::uint8_t>& bytes, unsigned seed, std::size_t maxPiece) {
    for (auto& piece : videofixture::randomPieces(bytes, seed, maxPiece)) queue.enqueue(std::move(piece));
  }

  NetworkQueue queue;
  BlockQueueReader reader{queue};
};

}  // namespace tandor
