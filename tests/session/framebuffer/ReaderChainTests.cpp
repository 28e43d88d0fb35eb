// The reader chain on hand-made streams: message dispatch, the fixed readers, the update
// reader's bounding rectangle, the cursor pseudo-encodings and the protocol errors.
#include <gtest/gtest.h>

#include "session/framebuffer/readers/FixedReaders.h"
#include "session/framebuffer/readers/TrueColorFrameBuffer.h"
#include "tests/peers/RecordingReaderChain.h"
#include "tests/session/framebuffer/StreamBytes.h"

namespace tandor {
namespace {

using peers::RecordingReaderChain;

TEST(ReaderChain, ServerInitFixesDisplayAndPixelFormatWhateverItsBytes) {
  RecordingReaderChain chain;
  chain.offer({0xFF, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(chain.displaySizes, (std::vector<RFBRectangle>{{0, 0, 1100, 1100}}));
  EXPECT_EQ(chain.pixelFormat, PixelFormat::standard());
  EXPECT_EQ(chain.pixelFormat.bytesPerPixel(), 4u);
  EXPECT_EQ(chain.pixelFormat.tightBytesPerPixel(), 3u);
}

TEST(ReaderChain, SmallMessagesEndWhereTheNextBegins) {
  // Each stream ends with an empty update, which must be read as one.
  struct Case {
    const char* name;
    StreamBytes stream;
  };
  const Case cases[] = {
      {"empty update", StreamBytes::afterServerInit().update(0)},
      {"bell", StreamBytes::afterServerInit().u8({2})},
      {"empty cut text", StreamBytes::afterServerInit().u8({3, 0, 0, 0}).u32(0)},
      {"cut text", StreamBytes::afterServerInit().u8({3, 0, 0, 0}).u32(5).u8({'h', 'e', 'l', 'l', 'o'})},
      {"colour map entries",
       StreamBytes::afterServerInit().u8({1, 0}).u16(0).u16(2).u8({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})},
  };
  for (const auto& c : cases) {
    RecordingReaderChain chain;
    auto stream = c.stream;
    stream.update(0);
    chain.offer(stream.bytes);
    EXPECT_TRUE(chain.reasons.empty()) << c.name;
    EXPECT_EQ(chain.updatesCompleted, c.name == std::string("empty update") ? 2 : 1) << c.name;
    EXPECT_TRUE(chain.drawnRects.empty()) << c.name;
  }
}

TEST(ReaderChain, HugeCutTextStreamsThroughWithoutBeingKept) {
  RecordingReaderChain chain;
  chain.offer(StreamBytes::afterServerInit().u8({3, 0, 0, 0}).u32(0xFFFFFFFF).bytes);
  std::vector<std::uint8_t> chunk(1 << 20, 'x');
  for (int i = 0; i < 8; ++i) chain.offer(chunk);
  EXPECT_TRUE(chain.reasons.empty());
  EXPECT_EQ(chain.updatesCompleted, 0);
}

TEST(ReaderChain, AnEmptyFixedBlockIsReadWithoutCopying) {
  // A stream the fuzz target found: a message whose fixed block is empty once made the block
  // reader copy from a null buffer (undefined behaviour that the sanitizer build reports).
  const std::vector<std::uint8_t> stream{
      0x00, 0x40, 0x01, 0x40, 0x20, 0x18, 0x00, 0x01, 0x00, 0xff, 0x00, 0xff, 0x00, 0xff,
      0x10, 0x08, 0x00, 0x04, 0x00, 0x7a, 0x00, 0x00, 0x00, 0x07, 0x01, 0x00, 0x60, 0x20,
      0x00, 0x0d, 0xc9, 0x92, 0x00, 0x40, 0x01, 0xff, 0xff, 0x00, 0xff, 0xff, 0x40,
  };
  // The empty block takes no bytes: the next rectangle's header follows it at once, and its
  // encoding (0x01ffff00, the last bytes but the final 0xff 0xff 0x40) ends the session, however
  // the stream is cut.
  for (std::size_t piece : {std::size_t{1}, std::size_t{8}, stream.size()}) {
    SCOPED_TRACE(piece);
    RecordingReaderChain chain;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      chain.offer(std::vector<std::uint8_t>(stream.begin() + static_cast<long>(at),
                                            stream.begin() + static_cast<long>(std::min(stream.size(), at + piece))));
    }
    EXPECT_EQ(chain.reasons,
              std::vector<std::string>{"Unknown rectangle encoding 33554176 only tight supported-> exiting"});
    EXPECT_EQ(chain.updatesCompleted, 0);
    EXPECT_TRUE(chain.drawnRects.empty());
  }
}

TEST(ReaderChain, ProtocolErrorsEndTheSessionWithTheirReason) {
  struct Case {
    StreamBytes stream;
    std::string reason;
  };
  const Case cases[] = {
      {StreamBytes::afterServerInit().u8({4}), "UnknownMessageType"},
      {StreamBytes::afterServerInit().u8({255}), "UnknownMessageType"},
      {StreamBytes::afterServerInit().update(1).rect(0, 0, 4, 4, 0),
       "Unknown rectangle encoding 0 only tight supported-> exiting"},
      {StreamBytes::afterServerInit().update(1).rect(0, 0, 4, 4, -223),
       "Unknown rectangle encoding -223 only tight supported-> exiting"},
  };
  for (const auto& c : cases) {
    RecordingReaderChain chain;
    auto stream = c.stream;
    stream.u8({2, 2, 2});  // more bytes after the error are not read
    chain.offer(stream.bytes);
    EXPECT_EQ(chain.reasons, std::vector<std::string>{c.reason});
  }
}

TEST(ReaderChain, UpdateDrawsTheBoundingRectangleOfAllItsRectanglesCursorsIncluded) {
  // A 16 x 16 rich cursor takes 16 x 16 x 4 + 16 x 2 = 1,056 bytes; one of 17 x 2 takes 142;
  // a pointer position takes none.
  auto stream = StreamBytes::afterServerInit().update(4);
  stream.rect(10, 20, 16, 16, -239).append(std::vector<std::uint8_t>(1056, 0xAB));
  stream.rect(300, 5, 17, 2, -239).append(std::vector<std::uint8_t>(142, 0xCD));
  stream.rect(400, 500, 0, 0, -232);
  stream.rect(50, 60, 8, 8, 1).u16(0).u16(0);
  stream.update(0);
  RecordingReaderChain chain;
  chain.offer(stream.bytes);
  EXPECT_TRUE(chain.reasons.empty());
  EXPECT_EQ(chain.drawnRects, (std::vector<RFBRectangle>{{10, 5, 390, 495}}));
  EXPECT_EQ(chain.updatesCompleted, 2);
}

TEST(ReaderChain, CopyRectCopiesWithinTheFrameBufferAndStaysInside) {
  TrueColorFrameBuffer frameBuffer(8, 8);
  const std::uint8_t red[3] = {255, 0, 0};
  frameBuffer.fillRectTightPixel({0, 0, 2, 2}, red);
  RecordingReaderChain chain;
  chain.setFrameBuffer(&frameBuffer);
  // A copy to (5, 5) of a 4 x 4 area: only its 3 x 3 inside part lands.
  chain.offer(StreamBytes::afterServerInit().update(1).rect(5, 5, 4, 4, 1).u16(0).u16(0).bytes);
  EXPECT_TRUE(chain.reasons.empty());
  EXPECT_EQ(frameBuffer.rgbAt(5, 5), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(frameBuffer.rgbAt(6, 6), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(frameBuffer.rgbAt(7, 7), (std::array<int, 3>{255, 255, 255}));
}

TEST(ReaderChain, OverlappingCopiesComeOutRight) {
  for (int shift : {1, -1}) {
    TrueColorFrameBuffer frameBuffer(8, 8);
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t pixel[3] = {static_cast<std::uint8_t>(x * 10), 0, 0};
      frameBuffer.fillRectTightPixel({x, 0, 1, 8}, pixel);
    }
    frameBuffer.copyRect({2, 2, 4, 4}, 2 + shift, 2 + shift);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frameBuffer.rgbAt(2 + shift + x, 3)[0], (2 + x) * 10) << shift;
  }
}

class StuckReader : public ByteReader {
 public:
  explicit StuckReader(ByteReader& target) : ByteReader(target) {}
};

TEST(ReaderChain, AReaderThatTakesNothingEndsTheSessionInsteadOfSpinning) {
  RecordingReaderChain chain;
  StuckReader stuck(chain);
  chain.setReader(&stuck);
  chain.offer({1, 2, 3});
  EXPECT_EQ(chain.reasons, std::vector<std::string>{kReasonProtocolError});
}

TEST(ZipLengthReader, CompactLengthsOfOneToThreeBytes) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint32_t value;
  };
  const Case cases[] = {{{0x7F}, 127}, {{0x80, 0x01}, 128}, {{0xFF, 0x7F}, 16383}, {{0xFF, 0xFF, 0xFF}, 4194303}};
  for (const auto& c : cases) {
    for (std::size_t run : {std::size_t{1}, c.bytes.size()}) {
      RecordingReaderChain chain;
      std::vector<std::uint32_t> values;
      ZipLengthReader reader(chain, [&](std::uint32_t v) { values.push_back(v); });
      chain.setReader(&reader);
      for (std::size_t at = 0; at < c.bytes.size(); at += run) chain.offerBytes(c.bytes.data() + at, run);
      EXPECT_EQ(values, std::vector<std::uint32_t>{c.value});
      EXPECT_EQ(ZipLengthReader::encodedSize(c.value), c.bytes.size());
    }
  }
}

}  // namespace
}  // namespace tandor
