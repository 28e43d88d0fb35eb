#pragma once
// The two cursor pseudo-encodings. RichCursor carries the cursor's pixels and mask, which are
// passed over as they arrive (its size is counted in 64 bits: nothing is allocated for it);
// PointerPos carries no bytes.
#include "session/framebuffer/readers/EncodingReader.h"
#include "session/framebuffer/readers/FixedReaders.h"

namespace tandor {

class RichCursorReader : public EncodingReader {
 public:
  RichCursorReader(ByteReader& target, Action action);
  // width x height x 4 bytes of pixels, then a mask of ceil(width / 8) bytes per row.
  static std::uint64_t cursorSize(int width, int height);
  void setCursorSize(std::uint64_t size) { cursorReader_.setCount(size); }
  void resetReader() override { setReader(&cursorReader_); }

 private:
  ByteSkipReader cursorReader_;
};

class CursorPosReader : public EncodingReader {
 public:
  CursorPosReader(ByteReader& target, Action action) : EncodingReader(target, std::move(action)) {}
  void resetReader() override { didRect(); }
};

}  // namespace tandor
