/*
 * Drives the stream: offerBytes feeds whichever reader is current, and the readers switch the
 * current one through setReader as they finish. startReaders begins with the init message, and
 * setServerInit then builds the protocol reader.
 */
#include "session/framebuffer/readers/RFBReaderChain.h"

#include "session/framebuffer/readers/RFBProtocol.h"
#include "session/framebuffer/readers/RFBServerInitReader.h"

namespace tandor {

RFBReaderChain::RFBReaderChain() : ByteReader(this) {}

RFBReaderChain::~RFBReaderChain() = default;

void RFBReaderChain::setReader(ByteReader* reader) {
  // Set before the reset, because resetReader may itself make an inner reader current, and that
  // one must stay.
  current_ = reader;
  ++readerChanges_;
  if (reader) reader->resetReader();
}

void RFBReaderChain::setReaderWithoutReset(ByteReader* reader) {
  current_ = reader;
  ++readerChanges_;
}

void RFBReaderChain::startReaders() {
  serverInitReader_ =
      std::make_unique<RFBServerInitReader>(*this, [this](const ServerInitMessage& msg) { setServerInit(msg); });
  setReader(serverInitReader_.get());
}

void RFBReaderChain::setServerInit(const ServerInitMessage& msg) {
  serverInitReceived();
  // serverInitReceived may have ended the session, in which case no protocol reader is made.
  if (isTerminating()) return;
  protocol_ = std::make_unique<RFBProtocol>(*this, msg);
  protocol_->setFrameBuffer(frameBuffer_);
  setReader(protocol_.get());
}

void RFBReaderChain::setFrameBuffer(FrameBuffer* frameBuffer) {
  frameBuffer_ = frameBuffer;
  if (protocol_) protocol_->setFrameBuffer(frameBuffer);
}

void RFBReaderChain::offerBytes(const std::uint8_t* bytes, std::size_t length) {
  while (length > 0 && !isTerminating()) {
    if (!current_) {
      terminateConnection(kReasonProtocolError);
      return;
    }
    std::uint64_t changesBefore = readerChanges_;
    std::size_t used = current_->readBytes(bytes, length);
    // Taking no bytes is fine if the reader changed: a text of length 0 consumes nothing but hands
    // over to the next reader.
    if (used == 0 && readerChanges_ == changesBefore && !isTerminating()) {
      terminateConnection(kReasonProtocolError);
      return;
    }
    bytes += used;
    length -= used;
  }
}

void RFBReaderChain::setDisplaySizeAndPixelFormat(int, int, const PixelFormat&) {}

void RFBReaderChain::drawRectFromBuffer(const RFBRectangle&) {}

}  // namespace tandor
