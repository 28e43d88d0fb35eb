/*
 * Chains a fixed-size header reader to a body reader for each message; the action runs when the
 * body is done.
 */
#include "session/framebuffer/readers/ServerMessageReaders.h"

namespace tandor {

ServerCutTextReader::ServerCutTextReader(ByteReader& target, Action action)
    : ByteReader(target),
      action_(std::move(action)),
      dummyReader_(
          *this, [this](std::span<const std::uint8_t>) { setReader(&textReader_); }, 3),
      textReader_(*this, [this](const std::string& text) { action_(text); }) {}

SetColourMapEntriesReader::SetColourMapEntriesReader(ByteReader& target, Action action)
    : ByteReader(target),
      headerReader_(
          *this, [this](std::span<const std::uint8_t> b) { setHeader(b); }, 5),
      coloursReader_(*this, std::move(action)) {}

// The count is set before the skipping reader becomes current. Bytes 1, 0 in b[3] and b[4] mean
// 256 colours, so 1536 bytes are skipped.
void SetColourMapEntriesReader::setHeader(std::span<const std::uint8_t> b) {
  // b[0] padding, b[1..2] first colour, b[3..4] number of colours.
  coloursReader_.setCount(static_cast<std::uint64_t>(b[3] << 8 | b[4]) * 6);
  setReader(&coloursReader_);
}

}  // namespace tandor
