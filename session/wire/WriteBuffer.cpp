/*
 * Keeps the queued bytes as the tail of one vector starting at front_, so that prepending can
 * reuse room already consumed.
 */
#include "session/wire/WriteBuffer.h"

#include <algorithm>

namespace tandor {

void WriteBuffer::append(std::span<const std::uint8_t> bytes) {
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void WriteBuffer::prepend(std::span<const std::uint8_t> bytes) {
  if (bytes.size() <= front_) {
    front_ -= bytes.size();
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(front_));
    return;
  }
  bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(front_), bytes.begin(), bytes.end());
}

void WriteBuffer::consume(std::size_t count) {
  front_ += std::min(count, size());
  if (front_ == bytes_.size()) {
    clear();
  } else if (front_ > bytes_.size() / 2) {
    // With 10 bytes stored, consuming 5 only moves front_; one more makes it 6, above half, and
    // the remaining 4 move to the start.
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(front_));
    front_ = 0;
  }
}

void WriteBuffer::clear() {
  bytes_.clear();
  front_ = 0;
}

}  // namespace tandor
