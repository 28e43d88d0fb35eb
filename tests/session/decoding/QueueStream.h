#pragma once
// A stream object for the "internal" input that reads a network queue of blocks, as the
// session decoder's does, fed with a byte stream cut into random pieces.
#include "session/decoding/BlockQueueReader.h"
#include "tests/session/fixture/VideoFixture.h"

namespace tandor {

class QueueStream : public BlockQueueReader {
 public:
  void enqueuePieces(const std::vector<std::uint8_t>& bytes, unsigned seed, std::size_t maxPiece) {
    for (auto& piece : videofixture::randomPieces(bytes, seed, maxPiece)) enqueue(std::move(piece));
  }
};

}  // namespace tandor
