#pragma once
// The one-operation byte stream through which the media library reads a stream that the
// program holds itself (the "internal" input).
#include <cstdint>

namespace tandor {

// Answers of readMaxLength besides a positive byte count.
inline constexpr std::int32_t kStreamNothingMore = 0;
inline constexpr std::int32_t kStreamFinished = -5;

class QMStreamProtocol {
 public:
  virtual ~QMStreamProtocol() = default;
  // Writes at most `maxLength` bytes to `buffer` and answers their count; 0 when there is nothing
  // more; kStreamFinished when the stream is finished or its reading thread was cancelled.
  virtual std::int32_t readMaxLength(std::uint8_t* buffer, std::uint32_t maxLength) = 0;
};

}  // namespace tandor
