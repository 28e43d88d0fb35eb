#pragma once
// The server-message dispatcher: a type byte, then the message's reader; back to the type
// byte when the message is done. 0 FramebufferUpdate, 1 SetColourMapEntries (passed over),
// 2 Bell (no body), 3 ServerCutText (its text dropped); 4 and above end the session.
#include "session/framebuffer/readers/FrameBufferUpdateReader.h"
#include "session/framebuffer/readers/ServerInitMessage.h"
#include "session/framebuffer/readers/ServerMessageReaders.h"

namespace tandor {

class RFBReaderChain;

inline constexpr const char* kReasonUnknownMessageType = "UnknownMessageType";

class RFBProtocol : public ByteReader {
 public:
  // Tells the connection the display size and pixel format of `msg`.
  RFBProtocol(RFBReaderChain& connection, const ServerInitMessage& msg);

  void resetReader() override { setReader(&typeReader_); }
  void setFrameBuffer(FrameBuffer* frameBuffer) { frameBufferUpdateReader_.setFrameBuffer(frameBuffer); }
  const FrameBufferUpdateReader& frameBufferUpdateReader() const { return frameBufferUpdateReader_; }

 private:
  void receiveType(std::uint8_t type);
  void messageComplete() { setReader(this); }

  CARD8Reader typeReader_;
  FrameBufferUpdateReader frameBufferUpdateReader_;
  SetColourMapEntriesReader colourMapReader_;
  ServerCutTextReader serverCutTextReader_;
};

}  // namespace tandor
