#pragma once
// A FramebufferUpdate message: a 3-byte header with the number of rectangles, then per
// rectangle a 12-byte header (x, y, width, height, encoding) and its body, read by the reader of
// its encoding: CopyRect, Tight, RichCursor or PointerPos. Any other encoding ends the session.
// At the end of an update the connection draws the smallest rectangle holding all of them.
#include <functional>
#include <memory>

#include "session/framebuffer/readers/CopyRectangleEncodingReader.h"
#include "session/framebuffer/readers/CursorReaders.h"
#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/PixelFormat.h"

namespace tandor {

class TightEncodingReader;

enum RFBEncoding : std::int32_t {
  kEncodingCopyRect = 1,
  kEncodingTight = 7,
  kEncodingRichCursor = -239,
  kEncodingPointerPos = -232,
};

class FrameBufferUpdateReader : public ByteReader {
 public:
  using Action = std::function<void()>;
  FrameBufferUpdateReader(ByteReader& target, Action action, const PixelFormat& format);
  ~FrameBufferUpdateReader() override;

  void resetReader() override { setReader(&headerReader_); }
  void setFrameBuffer(FrameBuffer* frameBuffer);

  // Statistics over the connection's life.
  double compressRatio() const { return bytesTransferred_ > 0 ? bytesRepresented_ / bytesTransferred_ : 0; }
  double rectanglesTransferred() const { return rectsTransferred_; }
  double bytesTransferred() const { return bytesTransferred_; }
  double bytesRepresented() const { return bytesRepresented_; }

 private:
  void setHeader(std::span<const std::uint8_t> bytes);
  void setRect(std::span<const std::uint8_t> bytes);
  void didRect(EncodingReader& reader);
  void updateComplete();

  Action action_;
  PixelFormat format_;
  ByteBlockReader headerReader_;
  ByteBlockReader rectHeaderReader_;
  CopyRectangleEncodingReader copyRectangleEncodingReader_;
  std::unique_ptr<TightEncodingReader> tightEncodingReader_;
  CursorPosReader cursorPosReader_;
  RichCursorReader richCursorReader_;
  RFBRectangle currentRect_;
  std::uint16_t numberOfRects_ = 0;
  double bytesTransferred_ = 0;
  double bytesRepresented_ = 0;
  double rectsTransferred_ = 0;
  RFBRectangle boundingUpdateRect_;
  bool firstRect_ = false;
};

}  // namespace tandor
