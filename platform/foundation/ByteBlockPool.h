#pragma once
// Storage for a stream of reads (a socket's bytes): fixed-size blocks that successive reads fill
// one after another, so that a part of what was read can be handed on as a ByteBlock that shares
// the storage, without a copy or an allocation of its own. A block goes back to the pool once no
// ByteBlock refers to it, and is filled again from its start. One thread reads; the blocks handed
// on may be released on any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/foundation/ByteBlock.h"

namespace platform {

class ByteBlockPool {
 public:
  // Blocks of `blockSize` bytes; every read is offered at least `minimumSpace` of them.
  ByteBlockPool(std::size_t blockSize, std::size_t minimumSpace);
  ~ByteBlockPool();
  ByteBlockPool(const ByteBlockPool&) = delete;
  ByteBlockPool& operator=(const ByteBlockPool&) = delete;

  // Room for the next read: what is left of the current block, or a block from the pool when
  // less than the minimum is left.
  std::span<std::uint8_t> space();
  // The read put `count` bytes at the start of space(); answers them.
  std::span<const std::uint8_t> commit(std::size_t count);
  // `piece`, a part of what was committed, as a block that shares the storage; bytes from
  // elsewhere are copied into a block of their own.
  ByteBlock share(std::span<const std::uint8_t> piece) const;
  // How many blocks exist, in use or waiting in the pool.
  std::size_t blockCount() const;

 private:
  class Recycler;

  std::size_t blockSize_;
  std::size_t minimumSpace_;
  std::shared_ptr<Recycler> recycler_;
  std::shared_ptr<std::uint8_t> block_;
  std::size_t used_ = 0;
};

}  // namespace platform
