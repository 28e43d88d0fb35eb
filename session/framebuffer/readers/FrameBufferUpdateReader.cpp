/*
 * Parses a framebuffer update as a chain of callbacks: the update header leads to a rectangle
 * header, which picks the body reader by encoding, and the finished body leads to the next
 * rectangle header. After the last rectangle the united area is drawn, the owner's action runs and
 * drawing is flushed. The byte and rectangle totals are only added to here.
 */
#include "session/framebuffer/readers/FrameBufferUpdateReader.h"

#include "platform/foundation/Text.h"
#include "session/framebuffer/readers/RFBReaderChain.h"
#include "session/framebuffer/readers/TightEncodingReader.h"

namespace tandor {

namespace {
int card16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] << 8 | b[at + 1]; }
}  // namespace

FrameBufferUpdateReader::FrameBufferUpdateReader(ByteReader& target, Action action, const PixelFormat& format)
    : ByteReader(target),
      action_(std::move(action)),
      format_(format),
      headerReader_(
          *this, [this](std::span<const std::uint8_t> b) { setHeader(b); }, 3),
      rectHeaderReader_(
          *this, [this](std::span<const std::uint8_t> b) { setRect(b); }, 12),
      copyRectangleEncodingReader_(*this, [this](EncodingReader& r) { didRect(r); }),
      tightEncodingReader_(std::make_unique<TightEncodingReader>(
          *this, [this](EncodingReader& r) { didRect(r); }, format)),
      cursorPosReader_(*this, [this](EncodingReader& r) { didRect(r); }),
      richCursorReader_(*this, [this](EncodingReader& r) { didRect(r); }) {}

FrameBufferUpdateReader::~FrameBufferUpdateReader() = default;

// Only the CopyRect and Tight readers receive the frame buffer; the cursor readers draw nothing.
void FrameBufferUpdateReader::setFrameBuffer(FrameBuffer* frameBuffer) {
  copyRectangleEncodingReader_.setFrameBuffer(frameBuffer);
  tightEncodingReader_->setFrameBuffer(frameBuffer);
}

void FrameBufferUpdateReader::setHeader(std::span<const std::uint8_t> b) {
  bytesTransferred_ += 3;
  // The count is in bytes 1 and 2; byte 0 is not used.
  numberOfRects_ = static_cast<std::uint16_t>(card16(b, 1));
  topTarget().pauseDrawing();
  // An empty update has to end here, since didRect decrements before it tests for zero. It still
  // goes through updateComplete, so the pause above is followed by a flush.
  if (numberOfRects_ == 0) {
    updateComplete();
    return;
  }
  // Makes the first rectangle replace the bounding area left by the previous update.
  firstRect_ = true;
  setReader(&rectHeaderReader_);
}

void FrameBufferUpdateReader::setRect(std::span<const std::uint8_t> b) {
  bytesTransferred_ += 12;
  currentRect_ = {card16(b, 0), card16(b, 2), card16(b, 4), card16(b, 6)};
  // The encoding is signed, as pseudo-encodings are negative: FF FF FF 11 reads as -239. The bytes
  // are widened to unsigned first so that the top one does not shift into a sign bit.
  auto encoding =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(b[8]) << 24 | static_cast<std::uint32_t>(b[9]) << 16 |
                                static_cast<std::uint32_t>(b[10]) << 8 | b[11]);
  EncodingReader* reader = nullptr;
  switch (encoding) {
    case kEncodingCopyRect: reader = &copyRectangleEncodingReader_; break;
    case kEncodingTight: reader = tightEncodingReader_.get(); break;
    case kEncodingRichCursor:
      // The size must be set before setReader, because the skip reader takes its count over when
      // it is reset.
      richCursorReader_.setCursorSize(RichCursorReader::cursorSize(currentRect_.width, currentRect_.height));
      reader = &richCursorReader_;
      break;
    case kEncodingPointerPos: reader = &cursorPosReader_; break;
    default:
      // The body length of an unknown encoding cannot be told, so there is no way to find the next
      // rectangle.
      topTarget().terminateConnection(
          platform::text::format("Unknown rectangle encoding %d only tight supported-> exiting", encoding));
      return;
  }
  // The rectangle goes in before the reader becomes current, since the PointerPos reader reports
  // straight from its reset.
  reader->setRectangle(currentRect_);
  setReader(reader);
}

void FrameBufferUpdateReader::didRect(EncodingReader& reader) {
  bytesTransferred_ += static_cast<double>(reader.bytesTransferred());
  // This is the uncompressed size: 100 x 50 at 4 bytes per pixel adds 20000. The first factor is a
  // double, so the product cannot overflow an int.
  bytesRepresented_ += static_cast<double>(currentRect_.width) * currentRect_.height * format_.bytesPerPixel();
  rectsTransferred_ += 1;
  boundingUpdateRect_ = firstRect_ ? currentRect_ : boundingUpdateRect_.united(currentRect_);
  firstRect_ = false;
  if (--numberOfRects_ == 0) {
    topTarget().drawRectFromBuffer(boundingUpdateRect_);
    updateComplete();
    return;
  }
  setReader(&rectHeaderReader_);
}

void FrameBufferUpdateReader::updateComplete() {
  action_();
  topTarget().flushDrawing();
}

}  // namespace tandor
