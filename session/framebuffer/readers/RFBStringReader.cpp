/*
 * Reads the length, then makes itself current to take the text in whatever pieces arrive, and
 * reports it once bytesRead_ reaches length_.
 */
#include "session/framebuffer/readers/RFBStringReader.h"

#include <algorithm>

namespace tandor {

RFBStringReader::RFBStringReader(ByteReader& target, Action action)
    : ByteReader(target), action_(std::move(action)), lengthReader_(*this, [this](std::uint32_t n) { setLength(n); }) {}

void RFBStringReader::resetReader() { setReader(&lengthReader_); }

void RFBStringReader::setLength(std::uint32_t length) {
  length_ = length;
  bytesRead_ = 0;
  text_.clear();
  // A reset here would go back to the length reader.
  setReaderWithoutReset(this);
}

std::size_t RFBStringReader::readBytes(const std::uint8_t* bytes, std::size_t length) {
  std::size_t count = std::min<std::size_t>(length, length_ - bytesRead_);
  // The inner min stops the unsigned subtraction from wrapping once the limit is passed. With
  // 65530 bytes read and 100 arriving, 6 are kept.
  std::size_t keep = std::min<std::size_t>(count, kMaxKeptBytes - std::min(bytesRead_, kMaxKeptBytes));
  text_.append(reinterpret_cast<const char*>(bytes), keep);
  bytesRead_ += static_cast<std::uint32_t>(count);
  if (bytesRead_ == length_) {
    std::string text = std::move(text_);
    text_.clear();
    action_(text);
  }
  return count;
}

}  // namespace tandor
