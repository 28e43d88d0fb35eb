#pragma once
// The first reader of the framebuffer stream: takes the 8 bytes that stand for the server's
// init message, whatever they hold, and reports the fixed message.
#include <functional>

#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/ServerInitMessage.h"

namespace tandor {

class RFBServerInitReader : public ByteReader {
 public:
  using Action = std::function<void(const ServerInitMessage&)>;
  RFBServerInitReader(ByteReader& target, Action action);
  void resetReader() override { setReader(&blockReader_); }

 private:
  Action action_;
  ByteBlockReader blockReader_;
  ServerInitMessage msg_;
};

}  // namespace tandor
