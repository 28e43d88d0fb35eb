/*
 * Assembles small items from a stream that may be split anywhere: each reader takes no more than
 * its item still needs and calls its action when the item is complete. The action may reset the
 * reader, so only locals are used after it.
 */
#include "session/framebuffer/readers/FixedReaders.h"

#include <algorithm>
#include <cstring>

namespace tandor {

std::size_t CARD8Reader::readBytes(const std::uint8_t* bytes, std::size_t) {
  action_(bytes[0]);
  return 1;
}

std::size_t CARD32Reader::readBytes(const std::uint8_t* bytes, std::size_t length) {
  std::size_t count = std::min<std::size_t>(length, 4 - bytesRead_);
  std::memcpy(value_ + bytesRead_, bytes, count);
  bytesRead_ += static_cast<unsigned>(count);
  if (bytesRead_ == 4) {
    std::uint32_t value = static_cast<std::uint32_t>(value_[0]) << 24 | static_cast<std::uint32_t>(value_[1]) << 16 |
                          static_cast<std::uint32_t>(value_[2]) << 8 | value_[3];
    action_(value);
  }
  return count;
}

ByteBlockReader::ByteBlockReader(ByteReader& target, Action action, std::size_t size)
    : ByteReader(target), action_(std::move(action)) {
  setBufferSize(size);
}

// Call this between blocks: it leaves bytesRead_ alone, and a size below the bytes already read
// would make the remaining count wrap. The block's length is size_, as the buffer may be larger.
void ByteBlockReader::setBufferSize(std::size_t size) {
  size_ = size;
  if (size > buffer_.size()) buffer_.resize(size);
}

std::size_t ByteBlockReader::readBytes(const std::uint8_t* bytes, std::size_t length) {
  std::size_t count = std::min(length, size_ - bytesRead_);
  if (count > 0) std::memcpy(buffer_.data() + bytesRead_, bytes, count);  // an empty block has no buffer
  bytesRead_ += count;
  if (bytesRead_ == size_) action_(std::span<const std::uint8_t>(buffer_.data(), size_));
  return count;
}

std::size_t ByteSkipReader::readBytes(const std::uint8_t*, std::size_t length) {
  // The minimum is taken in 64 bits so that a large remainder is not cut; the result never exceeds
  // length and so fits size_t.
  std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(length, left_));
  left_ -= count;
  if (left_ == 0) action_();
  return count;
}

std::size_t ZipLengthReader::readBytes(const std::uint8_t* bytes, std::size_t length) {
  // The third byte has no continuation bit and gives all 8 bits. For example 0x90 0x4E is 16 + 78
  // * 128 = 10000, ending at the second byte because its top bit is clear.
  static constexpr std::uint8_t kMask[3] = {0x7F, 0x7F, 0xFF};
  static constexpr unsigned kShift[3] = {0, 7, 14};
  for (std::size_t used = 0; used < length;) {
    std::uint8_t byte = bytes[used++];
    value_ |= static_cast<std::uint32_t>(byte & kMask[bytenr_]) << kShift[bytenr_];
    ++bytenr_;
    if (bytenr_ == 3 || !(byte & 0x80)) {
      action_(value_);
      // Only the length's own bytes are consumed; the rest of the run is left for the next reader.
      return used;
    }
  }
  return length;
}

}  // namespace tandor
