/*
 * Decodes a Tight rectangle as a chain of small readers, each callback choosing the next. The
 * control byte leads to a single fill pixel, a JPEG image or filtered pixel rows, which come raw
 * or zlib-compressed. didRect ends the rectangle and fail ends the session. The control type,
 * filter and row size belong to the current rectangle, while the four zlib streams live on across
 * rectangles until a control byte resets them.
 */
#include "session/framebuffer/readers/TightEncodingReader.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/Text.h"
#include "session/framebuffer/readers/RFBReaderChain.h"

namespace tandor {

namespace {
constexpr unsigned kTypeFill = 8;
constexpr unsigned kTypeJpeg = 9;
constexpr unsigned kExplicitFilter = 4;

std::string zlibReason(const char* prefix, const char* message) {
  // zlib may leave its message null; the prefix then stands alone.
  return message ? platform::text::format("%s: %s.\n", prefix, message) : std::string(prefix) + "\n";
}
}  // namespace

TightEncodingReader::TightEncodingReader(ByteReader& target, Action action, const PixelFormat& format)
    : EncodingReader(target, std::move(action)),
      format_(format),
      tightBytesPerPixel_(format.tightBytesPerPixel()),
      controlReader_(*this, [this](std::uint8_t c) { setControl(c); }),
      backPixReader_(
          *this, [this](std::span<const std::uint8_t> b) { setBackground(b); }, tightBytesPerPixel_),
      filterIdReader_(*this, [this](std::uint8_t id) { setFilterId(id); }),
      unzippedDataReader_(*this, [this](std::span<const std::uint8_t> b) { setUnzippedData(b); }),
      zipLengthReader_(*this, [this](std::uint32_t n) { setZipLength(n); }),
      zippedDataReader_(*this, [this](std::span<const std::uint8_t> b) { setZippedData(b); }),
      copyFilter_(
          *this, [this](FilterReader& f) { filterInitDone(f); }, format),
      paletteFilter_(
          *this, [this](FilterReader& f) { filterInitDone(f); }, format),
      gradientFilter_(
          *this, [this](FilterReader& f) { filterInitDone(f); }, format),
      zBuffer_(kZBufferSize) {}

TightEncodingReader::~TightEncodingReader() {
  for (int stream = 0; stream < 4; ++stream) uninitializeStream(stream);
}

void TightEncodingReader::fail(const std::string& reason) { topTarget().terminateConnection(reason); }

// The flag makes this harmless for a stream that was never started or is already ended. The next
// use starts it afresh in setZipLength.
void TightEncodingReader::uninitializeStream(int stream) {
  if (!zStreamActive_[stream]) return;
  inflateEnd(&zStream_[stream]);
  zStreamActive_[stream] = false;
}

void TightEncodingReader::resetReader() {
  // The control byte itself counts as the first byte.
  bytesTransferred_ = 1;
  setReader(&controlReader_);
}

// The low four bits reset streams, whatever the type in the high four. Control 0x51 resets stream
// 0 and leaves type 5: an explicit filter, with its data on stream 1.
void TightEncodingReader::setControl(std::uint8_t control) {
  for (int stream = 0; stream < 4; ++stream) {
    if (control & (1u << stream)) uninitializeStream(stream);
  }
  cntl_ = control >> 4;
  // Fill and JPEG are tested first because their types are no filter flags. The width limit
  // applies only to filtered data.
  if (cntl_ == kTypeJpeg) {
    setReader(&zipLengthReader_);
  } else if (cntl_ == kTypeFill) {
    setReader(&backPixReader_);
  } else if (cntl_ > kTypeJpeg) {
    fail(kReasonTightBadSubencoding);
  } else if (frame_.width > kMaxWidth) {
    fail(kReasonTightTooWide);
  } else if (cntl_ & kExplicitFilter) {
    setReader(&filterIdReader_);
  } else {
    useFilter(copyFilter_);
  }
}

// One pixel paints the whole rectangle. Without a frame buffer it is still read and counted, so
// the stream stays in step.
void TightEncodingReader::setBackground(std::span<const std::uint8_t> pixel) {
  bytesTransferred_ += pixel.size();
  if (frameBuffer_) frameBuffer_->fillRectTightPixel(frame_, pixel.data());
  didRect();
}

void TightEncodingReader::setFilterId(std::uint8_t id) {
  bytesTransferred_ += 1;
  switch (id) {
    case 0: useFilter(copyFilter_); break;
    case 1: useFilter(paletteFilter_); break;
    case 2: useFilter(gradientFilter_); break;
    default:
      currentFilter_ = nullptr;
      fail(platform::text::format("Tight encoding: unknown filter code %u received.\n", id));
      break;
  }
}

// The filter reads what it needs of its own and then calls filterInitDone.
void TightEncodingReader::useFilter(FilterReader& filter) {
  currentFilter_ = &filter;
  filter.setRowWidth(frame_.width);
  setReader(&filter);
}

void TightEncodingReader::filterInitDone(FilterReader& filter) {
  bytesTransferred_ += filter.bytesTransferred();
  pixelBits_ = filter.bitsPerPixel();
  if (pixelBits_ == 0) {
    fail(kReasonTightPaletteLengthZero);
    return;
  }
  // Rows are rounded up to whole bytes: 10 pixels of 1 bit take 2 bytes, 10 pixels of 24 bits take
  // 30.
  rowSize_ = (pixelBits_ * static_cast<std::size_t>(frame_.width) + 7) / 8;
  const std::size_t dataSize = rowSize_ * static_cast<std::size_t>(frame_.height);
  // Data this small comes uncompressed, with no length in front.
  if (dataSize < kMinToCompress) {
    unzippedDataReader_.setBufferSize(dataSize);
    setReader(&unzippedDataReader_);
  } else {
    setReader(&zipLengthReader_);
  }
}

void TightEncodingReader::setUnzippedData(std::span<const std::uint8_t> data) {
  bytesTransferred_ += data.size();
  if (frameBuffer_ && !data.empty()) {
    frameBuffer_->putRectFromTightData(frame_,
                                       currentFilter_->filter(data.data(), static_cast<std::size_t>(frame_.height)));
  }
  didRect();
}

void TightEncodingReader::setZipLength(std::uint32_t length) {
  bytesTransferred_ += ZipLengthReader::encodedSize(length);
  // An image is collected whole before decoding, unlike zlib data, which is taken in blocks of at
  // most kZBufferSize.
  if (cntl_ == kTypeJpeg) {
    zippedDataReader_.setBufferSize(length);
    setReader(&zippedDataReader_);
    return;
  }
  const unsigned stream = cntl_ & 3;
  // An active stream is continued, since its data may refer back to what earlier rectangles sent
  // on it.
  if (!zStreamActive_[stream]) {
    // Zeroed fields make zlib use its default allocator.
    zStream_[stream] = z_stream{};
    if (inflateInit(&zStream_[stream]) != Z_OK) {
      fail(zlibReason("InflateInit error", zStream_[stream].msg));
      return;
    }
    zStreamActive_[stream] = true;
    // A Tight stream is flushed but never finished, so its checksum is never compared: it is
    // not computed either.
    inflateValidate(&zStream_[stream], 0);
  }
  // The stream carries over, but the output position and row count start again for each rectangle.
  compressedLength_ = length;
  zBufPos_ = 0;
  rowsDone_ = 0;
  zippedDataReader_.setBufferSize(std::min<std::size_t>(length, kZBufferSize));
  setReader(&zippedDataReader_);
}

void TightEncodingReader::setZippedData(std::span<const std::uint8_t> data) {
  bytesTransferred_ += data.size();
  if (cntl_ == kTypeJpeg) {
    drawJpeg(data);
    didRect();
    return;
  }
  // On failure the session is already ending, so the rectangle is not reported as done.
  if (!inflateBlock(data)) return;
  compressedLength_ -= std::min<std::uint64_t>(compressedLength_, data.size());
  // The rectangle is finished only when all its compressed bytes are in; until then the next block
  // is requested.
  if (compressedLength_ > 0) {
    zippedDataReader_.setBufferSize(static_cast<std::size_t>(std::min<std::uint64_t>(compressedLength_, kZBufferSize)));
    setReader(&zippedDataReader_);
    return;
  }
  didRect();
}

void TightEncodingReader::drawJpeg(std::span<const std::uint8_t> data) {
  // A JPEG that cannot be decoded is passed over; its bytes are already read.
  if (frameBuffer_) frameBuffer_->putRectFromImage(frame_, data);
}

// Inflates one block, drawing whole rows as they come out. The loop repeats while the output
// buffer was filled completely, since zlib may then hold more output.
bool TightEncodingReader::inflateBlock(std::span<const std::uint8_t> data) {
  z_stream& z = zStream_[cntl_ & 3];
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  do {
    z.next_out = zBuffer_.data() + zBufPos_;
    z.avail_out = static_cast<uInt>(kZBufferSize - zBufPos_);
    int result = inflate(&z, Z_SYNC_FLUSH);
    // No progress was possible: the last round filled the buffer exactly and nothing was left.
    // That is not a failure.
    if (result == Z_BUF_ERROR) break;
    if (result != Z_OK && result != Z_STREAM_END) {
      fail(zlibReason("Inflate error", z.msg));
      return false;
    }
    const std::size_t filled = kZBufferSize - z.avail_out;
    const std::size_t rows = filled / rowSize_;
    drawRows(zBuffer_.data(), rows);
    // A row may be split between rounds or blocks, so its start moves to the front of the buffer
    // and the next output follows it. With rows of 300 bytes and 1000 filled, 3 rows are drawn and
    // 100 bytes kept.
    const std::size_t tail = filled - rows * rowSize_;
    std::memmove(zBuffer_.data(), zBuffer_.data() + rows * rowSize_, tail);
    zBufPos_ = tail;
  } while (z.avail_out == 0);
  return true;
}

void TightEncodingReader::drawRows(const std::uint8_t* data, std::size_t rows) {
  // Rows past the rectangle's height are not drawn.
  const std::size_t wanted = static_cast<std::size_t>(std::max(frame_.height - rowsDone_, 0));
  // With height 100, 95 rows done and 10 offered, 5 are drawn.
  const std::size_t drawn = std::min(rows, wanted);
  if (frameBuffer_ && drawn > 0) {
    const std::uint8_t* pixels = currentFilter_->filter(data, drawn);
    frameBuffer_->putRectFromTightData({frame_.x, frame_.y + rowsDone_, frame_.width, static_cast<int>(drawn)}, pixels);
  }
  // Advances even without a frame buffer, and never passes the rectangle's height.
  rowsDone_ += static_cast<int>(drawn);
}

}  // namespace tandor
