/*
 * Routes each server message to the reader of its type and comes back to the type byte through
 * messageComplete, which every body reader gets as its end callback. The constructor reports the
 * display size and pixel format before any message is read.
 */
#include "session/framebuffer/readers/RFBProtocol.h"

#include "session/framebuffer/readers/RFBReaderChain.h"

namespace tandor {

RFBProtocol::RFBProtocol(RFBReaderChain& connection, const ServerInitMessage& msg)
    : ByteReader(connection),
      typeReader_(*this, [this](std::uint8_t type) { receiveType(type); }),
      frameBufferUpdateReader_(
          *this, [this] { messageComplete(); }, msg.pixelFormat),
      colourMapReader_(*this, [this] { messageComplete(); }),
      serverCutTextReader_(*this, [this](const std::string&) { messageComplete(); }) {
  connection.setDisplaySizeAndPixelFormat(msg.width, msg.height, msg.pixelFormat);
}

// A Bell has no body, so it completes at once.
void RFBProtocol::receiveType(std::uint8_t type) {
  switch (type) {
    case 0: setReader(&frameBufferUpdateReader_); break;
    case 1: setReader(&colourMapReader_); break;
    case 2: messageComplete(); break;
    case 3: setReader(&serverCutTextReader_); break;
    default: topTarget().terminateConnection(kReasonUnknownMessageType); break;
  }
}

}  // namespace tandor
