#pragma once
// CopyRect: a source position (two big-endian 16-bit numbers); the rectangle is copied from
// there within the frame buffer.
#include "session/framebuffer/readers/EncodingReader.h"
#include "session/framebuffer/readers/FixedReaders.h"

namespace tandor {

class CopyRectangleEncodingReader : public EncodingReader {
 public:
  CopyRectangleEncodingReader(ByteReader& target, Action action);
  void resetReader() override { setReader(&posReader_); }

 private:
  void setPosition(std::span<const std::uint8_t> bytes);

  ByteBlockReader posReader_;
};

}  // namespace tandor
