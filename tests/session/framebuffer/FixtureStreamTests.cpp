// The reader chain against the recorded stream of a real RFB server (LibVNCServer): the
// picture it draws equals the server's after every update, however the stream is cut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "session/framebuffer/readers/TrueColorFrameBuffer.h"
#include "tests/peers/RecordingReaderChain.h"
#include "tests/peers/framebuffer/FramebufferRecording.h"

namespace tandor {
namespace {

using peers::FramebufferRecording;
using peers::RecordingReaderChain;

// Both recordings use this size. The cut tests replay the stream and compare the whole picture
// once per cut, so a larger picture costs them twice: more offsets and more pixels in each
// comparison.
constexpr int kFixtureWidth = 160;
constexpr int kFixtureHeight = 120;

// Recorded on the first call and kept until the program ends, so the tests share one stream and
// may compare recordings by address. The server lives only while the recording is made.
const FramebufferRecording& losslessRecording() {
  static const FramebufferRecording recording = [] {
    peers::RfbFixtureServer server(kFixtureWidth, kFixtureHeight);
    return FramebufferRecording::record(server, {.compressionLevel = 6});
  }();
  return recording;
}

// The same picture size and compression level, but with a JPEG quality set, so the pictures drawn
// from it are not exact.
const FramebufferRecording& jpegRecording() {
  static const FramebufferRecording recording = [] {
    peers::RfbFixtureServer server(kFixtureWidth, kFixtureHeight);
    return FramebufferRecording::record(server, {.jpegQuality = 8, .compressionLevel = 6});
  }();
  return recording;
}

// The largest and the mean difference of any colour component.
struct PictureDifference {
  int largest = 0;
  double mean = 0;
};

// Both pictures must cover width by height, and neither may be zero, since the mean divides by
// their product.
PictureDifference compare(const TrueColorFrameBuffer& frameBuffer, const std::vector<std::uint8_t>& rgb, int width,
                          int height) {
  PictureDifference d;
  long total = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto ours = frameBuffer.rgbAt(x, y);
      for (int c = 0; c < 3; ++c) {
        // The server's picture is packed rows of three bytes per pixel. At width 160, component 1
        // of pixel (2, 1) is byte (1 * 160 + 2) * 3 + 1 = 487.
        int diff = std::abs(ours[c] - rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
        d.largest = std::max(d.largest, diff);
        total += diff;
      }
    }
  }
  d.mean = static_cast<double>(total) / (static_cast<double>(width) * height * 3);
  return d;
}

// Ties a reader chain to a frame buffer of the recording's size. The chain keeps the address of
// the member beside it, so the pair has to stay where it was built.
struct DrawingChain {
  explicit DrawingChain(const FramebufferRecording& r) : frameBuffer(r.width, r.height) {
    chain.setFrameBuffer(&frameBuffer);
  }
  RecordingReaderChain chain;
  TrueColorFrameBuffer frameBuffer;
};

// Counts the drawing calls by kind.
class CountingFrameBuffer : public TrueColorFrameBuffer {
 public:
  using TrueColorFrameBuffer::TrueColorFrameBuffer;
  // Like the other overrides, this counts and then calls the base class, so the picture is still
  // drawn.
  void copyRect(const RFBRectangle& s, int x, int y) override {
    ++copies;
    TrueColorFrameBuffer::copyRect(s, x, y);
  }
  void fillRectTightPixel(const RFBRectangle& r, const std::uint8_t* p) override {
    ++fills;
    TrueColorFrameBuffer::fillRectTightPixel(r, p);
  }
  void putRectFromTightData(const RFBRectangle& r, const std::uint8_t* d) override {
    ++tightRows;
    TrueColorFrameBuffer::putRectFromTightData(r, d);
  }
  void putRectFromImage(const RFBRectangle& r, std::span<const std::uint8_t> jpeg) override {
    ++jpegs;
    TrueColorFrameBuffer::putRectFromImage(r, jpeg);
  }
  int copies = 0, fills = 0, tightRows = 0, jpegs = 0;
};

TEST(FixtureStream, RecordingsHoldEveryKindOfRectangle) {
  for (const auto* recording : {&losslessRecording(), &jpegRecording()}) {
    ASSERT_EQ(recording->updateEnds.size(), 6u);
    RecordingReaderChain chain;
    CountingFrameBuffer frameBuffer(recording->width, recording->height);
    chain.setFrameBuffer(&frameBuffer);
    chain.offer(recording->stream);
    // The message is built only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(chain.reasons.empty()) << chain.reasons.front();
    EXPECT_GT(frameBuffer.copies, 0);
    EXPECT_GT(frameBuffer.fills, 0);
    EXPECT_GT(frameBuffer.tightRows, 0);
    // Holds in both directions: the JPEG recording must contain JPEG rectangles and the lossless
    // one must contain none.
    EXPECT_EQ(frameBuffer.jpegs > 0, recording == &jpegRecording());
    // Exactly one display size is reported for the whole stream, and it differs from the size of
    // the frame buffer.
    EXPECT_EQ(chain.displaySizes, (std::vector<RFBRectangle>{{0, 0, 1100, 1100}}));
  }
}

TEST(FixtureStream, PictureEqualsTheServersAfterEveryUpdate) {
  // Only the lossless recording can be held to a difference of zero; the JPEG one has its own test
  // with a tolerance.
  for (const auto* recording : {&losslessRecording()}) {
    DrawingChain d(*recording);
    std::size_t from = 0;
    for (std::size_t u = 0; u < recording->updateEnds.size(); ++u) {
      // The update ends are offsets from the start of the stream. With ends at 100 and 250, the
      // second part is bytes 100 to 249. The same chain takes every part, since later updates draw
      // on the earlier picture.
      std::vector<std::uint8_t> part(recording->stream.begin() + static_cast<long>(from),
                                     recording->stream.begin() + static_cast<long>(recording->updateEnds[u]));
      d.chain.offer(part);
      from = recording->updateEnds[u];
      ASSERT_TRUE(d.chain.reasons.empty()) << d.chain.reasons.front();
      ASSERT_EQ(d.chain.updatesCompleted, static_cast<int>(u + 1));
      auto diff = compare(d.frameBuffer, recording->pictures[u], recording->width, recording->height);
      EXPECT_EQ(diff.largest, 0) << "update " << u;
    }
  }
}

TEST(FixtureStream, JpegPictureIsCloseToTheServers) {
  const auto& recording = jpegRecording();
  DrawingChain d(recording);
  d.chain.offer(recording.stream);
  ASSERT_TRUE(d.chain.reasons.empty()) << d.chain.reasons.front();
  auto diff = compare(d.frameBuffer, recording.pictures.back(), recording.width, recording.height);
  // The largest difference is printed but not checked, because single components may stray far
  // under JPEG; the mean is what is bounded.
  std::printf("jpeg: largest %d mean %f\n", diff.largest, diff.mean);
  EXPECT_LT(diff.mean, 3.0);
}

// Every offset of the stream as the place where one run ends and the next begins: the same
// calls and the same picture as the whole stream in one run.
void expectSameResultCutAtEveryOffset(const FramebufferRecording& recording) {
  DrawingChain whole(recording);
  whole.chain.offer(recording.stream);
  ASSERT_TRUE(whole.chain.reasons.empty()) << whole.chain.reasons.front();
  const auto& stream = recording.stream;
  // Starts at 1 and stops before the size, so neither run is empty: a stream of 5 bytes is cut at
  // 1, 2, 3 and 4.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    // A new chain and frame buffer for each cut, so no reader state or pixels carry over from the
    // previous one.
    DrawingChain d(recording);
    d.chain.offerBytes(stream.data(), cut);
    d.chain.offerBytes(stream.data() + cut, stream.size() - cut);
    ASSERT_TRUE(d.chain.reasons.empty()) << "cut at " << cut << ": " << d.chain.reasons.front();
    ASSERT_EQ(d.chain.drawnRects, whole.chain.drawnRects) << "cut at " << cut;
    ASSERT_EQ(d.chain.updatesCompleted, whole.chain.updatesCompleted) << "cut at " << cut;
    // Compared with the uncut run, not with the server's picture, so exact equality holds for the
    // JPEG stream as well.
    ASSERT_EQ(d.frameBuffer.pixels(), whole.frameBuffer.pixels()) << "cut at " << cut;
  }
}

TEST(FixtureStream, LosslessStreamCutAtEveryOffset) { expectSameResultCutAtEveryOffset(losslessRecording()); }

TEST(FixtureStream, JpegStreamCutAtEveryOffset) { expectSameResultCutAtEveryOffset(jpegRecording()); }

TEST(FixtureStream, OneByteRunsGiveTheServersPicture) {
  const auto& recording = losslessRecording();
  DrawingChain d(recording);
  // Here every value longer than a byte is split at all its places at once. The pointer is to the
  // loop variable, which holds the next byte on the next pass, so the chain must copy whatever it
  // needs later before the call returns.
  for (std::uint8_t byte : recording.stream) d.chain.offerBytes(&byte, 1);
  ASSERT_TRUE(d.chain.reasons.empty()) << d.chain.reasons.front();
  EXPECT_EQ(d.chain.updatesCompleted, static_cast<int>(recording.updateEnds.size()));
  EXPECT_EQ(compare(d.frameBuffer, recording.pictures.back(), recording.width, recording.height).largest, 0);
}

}  // namespace
}  // namespace tandor
