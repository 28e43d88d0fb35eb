/*
 * Connects the end of the skipped cursor data to the rectangle's report and works out how many
 * bytes to skip.
 */
#include "session/framebuffer/readers/CursorReaders.h"

namespace tandor {

RichCursorReader::RichCursorReader(ByteReader& target, Action action)
    : EncodingReader(target, std::move(action)), cursorReader_(*this, [this] { didRect(); }) {}

// Widening before multiplying avoids int overflow with large sides. A 10 x 2 cursor takes 80 bytes
// of pixels and 2 rows of 2 mask bytes, 84 in all.
std::uint64_t RichCursorReader::cursorSize(int width, int height) {
  auto w = static_cast<std::uint64_t>(width);
  auto h = static_cast<std::uint64_t>(height);
  return w * h * 4 + h * ((w + 7) / 8);
}

}  // namespace tandor
