#pragma once
// A text with a big-endian 32-bit length in front. The text streams through: at most
// kMaxKeptBytes of it are kept and reported, the rest is passed over as it arrives, so an
// announced length of up to 4 GiB allocates nothing.
#include <functional>
#include <string>

#include "session/framebuffer/readers/FixedReaders.h"

namespace tandor {

class RFBStringReader : public ByteReader {
 public:
  static constexpr std::uint32_t kMaxKeptBytes = 64 * 1024;
  using Action = std::function<void(const std::string&)>;

  RFBStringReader(ByteReader& target, Action action);
  std::size_t readBytes(const std::uint8_t* bytes, std::size_t length) override;
  // Makes the length reader current.
  void resetReader() override;

 private:
  void setLength(std::uint32_t length);

  Action action_;
  CARD32Reader lengthReader_;
  std::uint32_t length_ = 0;
  std::uint32_t bytesRead_ = 0;
  std::string text_;
};

}  // namespace tandor
