#pragma once
// The readers of fixed-size items: one byte, a big-endian 32-bit number, a block of bytes, a
// run of bytes to skip, and Tight's compact length (1 to 3 bytes, 7 + 7 + 8 bits).
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "session/framebuffer/readers/ByteReader.h"

namespace tandor {

class CARD8Reader : public ByteReader {
 public:
  using Action = std::function<void(std::uint8_t)>;
  CARD8Reader(ByteReader& target, Action action) : ByteReader(target), action_(std::move(action)) {}
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;

 private:
  Action action_;
};

class CARD32Reader : public ByteReader {
 public:
  using Action = std::function<void(std::uint32_t)>;
  CARD32Reader(ByteReader& target, Action action) : ByteReader(target), action_(std::move(action)) {}
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;
  void resetReader() override { bytesRead_ = 0; }

 private:
  Action action_;
  std::uint8_t value_[4] = {};
  unsigned bytesRead_ = 0;
};

// Reports the block once `size` bytes are in; the span is valid during the report only. The
// buffer grows to the largest size asked and never shrinks.
class ByteBlockReader : public ByteReader {
 public:
  using Action = std::function<void(std::span<const std::uint8_t>)>;
  ByteBlockReader(ByteReader& target, Action action, std::size_t size = 0);
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;
  void resetReader() override { bytesRead_ = 0; }
  void setBufferSize(std::size_t size);
  std::size_t bufferSize() const { return size_; }

 private:
  Action action_;
  std::vector<std::uint8_t> buffer_;
  std::size_t size_ = 0;
  std::size_t bytesRead_ = 0;
};

// Passes over `count` bytes without keeping them, then reports; a count of 0 reports on the
// first offer without consuming.
class ByteSkipReader : public ByteReader {
 public:
  using Action = std::function<void()>;
  ByteSkipReader(ByteReader& target, Action action) : ByteReader(target), action_(std::move(action)) {}
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;
  void resetReader() override { left_ = count_; }
  void setCount(std::uint64_t count) { count_ = count; }

 private:
  Action action_;
  std::uint64_t count_ = 0;
  std::uint64_t left_ = 0;
};

class ZipLengthReader : public ByteReader {
 public:
  using Action = std::function<void(std::uint32_t)>;
  ZipLengthReader(ByteReader& target, Action action) : ByteReader(target), action_(std::move(action)) {}
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;
  void resetReader() override {
    bytenr_ = 0;
    value_ = 0;
  }
  // The bytes a compact length of `value` takes on the wire.
  static unsigned encodedSize(std::uint32_t value) { return value <= 127 ? 1 : value < 16384 ? 2 : 3; }

 private:
  Action action_;
  unsigned bytenr_ = 0;
  std::uint32_t value_ = 0;
};

}  // namespace tandor
