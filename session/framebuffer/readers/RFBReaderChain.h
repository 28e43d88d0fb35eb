#pragma once
// The top of the framebuffer stream's reader chain, which the connection derives from: it
// keeps the current reader, offers it each run of bytes until the run is used up or the session
// ends, starts with the server-init reader and hands over to the protocol reader once the init
// message is in. The readers call back here for what the connection does with the stream.
#include <cstdint>
#include <memory>
#include <string>

#include "session/framebuffer/readers/ByteReader.h"
#include "session/framebuffer/readers/PixelFormat.h"
#include "session/framebuffer/readers/RFBRectangle.h"
#include "session/framebuffer/readers/ServerInitMessage.h"

namespace tandor {

class FrameBuffer;
class RFBProtocol;
class RFBServerInitReader;

inline constexpr const char* kReasonProtocolError = "Protocol error";

class RFBReaderChain : public ByteReader {
 public:
  RFBReaderChain();
  ~RFBReaderChain() override;

  void setReader(ByteReader* reader) override;
  void setReaderWithoutReset(ByteReader* reader) override;
  ByteReader* currentReader() const { return current_; }

  // Makes a new server-init reader current: the stream starts afresh.
  void startReaders();
  // Offers the bytes to the current reader, the unconsumed rest each time, until all are used
  // or the session is ending. A reader that takes nothing and makes no other reader current
  // would never move on: that ends the session with kReasonProtocolError.
  void offerBytes(const std::uint8_t* bytes, std::size_t length);

  // A frame buffer for the readers to draw into (not owned); none in the program, where the
  // picture comes from the video channel.
  void setFrameBuffer(FrameBuffer* frameBuffer);

  // What the readers call.
  virtual bool isTerminating() const = 0;
  virtual void terminateConnection(const std::string& reason) = 0;
  virtual void setDisplaySizeAndPixelFormat(int width, int height, const PixelFormat& format);
  virtual void pauseDrawing() {}
  virtual void flushDrawing() {}
  // The bounding rectangle of a finished update.
  virtual void drawRectFromBuffer(const RFBRectangle& rect);

 protected:
  // The server's init message is in; the protocol reader takes over right after.
  virtual void serverInitReceived() {}

 private:
  void setServerInit(const ServerInitMessage& msg);

  std::unique_ptr<RFBServerInitReader> serverInitReader_;
  std::unique_ptr<RFBProtocol> protocol_;
  ByteReader* current_ = nullptr;
  std::uint64_t readerChanges_ = 0;
  FrameBuffer* frameBuffer_ = nullptr;
};

}  // namespace tandor
