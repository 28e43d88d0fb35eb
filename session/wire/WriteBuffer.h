#pragma once
// The bytes a session has queued for the server, oldest first. Written bytes are taken from the
// front without moving the rest each time; the storage is compacted once the taken part
// outweighs what is left.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tandor {

class WriteBuffer {
 public:
  void append(std::span<const std::uint8_t> bytes);
  // Puts `bytes` before everything queued so far.
  void prepend(std::span<const std::uint8_t> bytes);
  // Removes the first `count` bytes (at most size()).
  void consume(std::size_t count);
  void clear();
  const std::uint8_t* data() const { return bytes_.data() + front_; }
  std::size_t size() const { return bytes_.size() - front_; }
  bool empty() const { return size() == 0; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t front_ = 0;
};

}  // namespace tandor
