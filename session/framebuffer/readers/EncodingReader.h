#pragma once
// The base of the rectangle readers: the rectangle being read, the frame buffer to draw into
// (none in the program), and the bytes the rectangle's body took. A finished rectangle reports
// the reader itself.
#include <functional>

#include "session/framebuffer/readers/ByteReader.h"
#include "session/framebuffer/readers/FrameBuffer.h"
#include "session/framebuffer/readers/RFBRectangle.h"

namespace tandor {

class EncodingReader : public ByteReader {
 public:
  using Action = std::function<void(EncodingReader&)>;

  void setRectangle(const RFBRectangle& rect) { frame_ = rect; }
  const RFBRectangle& rectangle() const { return frame_; }
  void setFrameBuffer(FrameBuffer* frameBuffer) { frameBuffer_ = frameBuffer; }
  FrameBuffer* frameBuffer() const { return frameBuffer_; }
  std::uint64_t bytesTransferred() const { return bytesTransferred_; }

 protected:
  EncodingReader(ByteReader& target, Action action) : ByteReader(target), action_(std::move(action)) {}
  void didRect() { action_(*this); }

  RFBRectangle frame_;
  FrameBuffer* frameBuffer_ = nullptr;
  std::uint64_t bytesTransferred_ = 0;

 private:
  Action action_;
};

}  // namespace tandor
