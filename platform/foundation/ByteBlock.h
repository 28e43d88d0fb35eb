#pragma once
// A read-only range of bytes in shared storage. Copying a block shares its bytes; the storage
// is released (or goes back to the pool it came from, see ByteBlockPool) with the last block
// that refers to it, on whichever thread that happens.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

namespace platform {

class ByteBlock {
 public:
  ByteBlock() = default;
  // A block with storage of its own holding `bytes`.
  ByteBlock(std::vector<std::uint8_t> bytes);  // NOLINT(google-explicit-constructor): bytes are a block
  ByteBlock(std::initializer_list<std::uint8_t> bytes) : ByteBlock(std::vector<std::uint8_t>(bytes)) {}
  // `size` bytes from `start`, which shares the ownership of their storage.
  ByteBlock(std::shared_ptr<const std::uint8_t> start, std::size_t size) : start_(std::move(start)), size_(size) {}

  const std::uint8_t* data() const { return start_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::span<const std::uint8_t> bytes() const { return {data(), size_}; }

 private:
  std::shared_ptr<const std::uint8_t> start_;
  std::size_t size_ = 0;
};

}  // namespace platform
