/*
 * Waits for one block of kWireSize bytes, then calls the action with msg_, which the bytes never
 * change.
 */
#include "session/framebuffer/readers/RFBServerInitReader.h"

namespace tandor {

RFBServerInitReader::RFBServerInitReader(ByteReader& target, Action action)
    : ByteReader(target),
      action_(std::move(action)),
      blockReader_(
          *this, [this](std::span<const std::uint8_t>) { action_(msg_); }, ServerInitMessage::kWireSize) {}

}  // namespace tandor
