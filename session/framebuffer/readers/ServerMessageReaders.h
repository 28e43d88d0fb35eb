#pragma once
// The bodies of the two small server messages: ServerCutText (3 bytes of padding, then a text
// with its length) and SetColourMapEntries (padding, first colour, count, then 6 bytes per
// colour), which this engine's true-colour format never uses and which is passed over.
#include <functional>
#include <string>

#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/RFBStringReader.h"

namespace tandor {

class ServerCutTextReader : public ByteReader {
 public:
  using Action = std::function<void(const std::string&)>;
  ServerCutTextReader(ByteReader& target, Action action);
  void resetReader() override { setReader(&dummyReader_); }

 private:
  Action action_;
  ByteBlockReader dummyReader_;
  RFBStringReader textReader_;
};

class SetColourMapEntriesReader : public ByteReader {
 public:
  using Action = std::function<void()>;
  SetColourMapEntriesReader(ByteReader& target, Action action);
  void resetReader() override { setReader(&headerReader_); }

 private:
  void setHeader(std::span<const std::uint8_t> bytes);

  ByteBlockReader headerReader_;
  ByteSkipReader coloursReader_;
};

}  // namespace tandor
