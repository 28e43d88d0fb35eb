// The Tight rectangle reader on hand-made rectangles: fill, basic compression with the three
// filters (raw under 12 bytes, zlib from 12), the persistent zlib streams and their resets,
// JPEG, and the error texts.
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <zlib.h>

#include <tuple>

#include "session/framebuffer/readers/TightEncodingReader.h"
#include "session/framebuffer/readers/TrueColorFrameBuffer.h"
#include "tests/peers/RecordingReaderChain.h"
#include "tests/session/framebuffer/StreamBytes.h"

namespace tandor {
namespace {

using peers::RecordingReaderChain;
using RGB = std::array<int, 3>;

// One zlib stream as a Tight encoder keeps it: each rectangle's data is flushed whole.
class Deflater {
 public:
  Deflater() { deflateInit(&z_, 6); }
  ~Deflater() { deflateEnd(&z_); }
  std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& data) {
    // The spare 64 bytes matter for tiny inputs, which grow: the zlib header and the flush marker
    // can outweigh the data. The whole result must fit, since deflate is called just once.
    std::vector<std::uint8_t> out(data.size() + 64);
    z_.next_in = const_cast<Bytef*>(data.data());
    z_.avail_in = static_cast<uInt>(data.size());
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    // A sync flush pushes out all data so far on a byte boundary but keeps the stream open. The
    // next call therefore goes on with the same history and writes no new zlib header.
    deflate(&z_, Z_SYNC_FLUSH);
    out.erase(out.end() - z_.avail_out, out.end());  // the room deflate left unused
    return out;
  }

 private:
  // Zeroed because deflateInit reads the allocator fields, and null there selects zlib's own
  // allocators.
  z_stream z_{};
};

// Writes the length seven bits at a time, lowest first, with the high bit set when another byte
// follows. For example, 300 becomes 0xAC 0x02: 300 & 0x7F is 0x2C, plus the flag, and 300 >> 7 is
// 2. A third byte carries eight bits, so n must stay below 4194304.
StreamBytes& compactLength(StreamBytes& s, std::size_t n) {
  if (n <= 127) return s.u8({static_cast<int>(n)});
  if (n < 16384) return s.u8({static_cast<int>(n & 0x7F) | 0x80, static_cast<int>(n >> 7)});
  return s.u8({static_cast<int>(n & 0x7F) | 0x80, static_cast<int>((n >> 7) & 0x7F) | 0x80, static_cast<int>(n >> 14)});
}

// Compression comes first because the length written is that of the packed bytes. Calls sharing a
// deflater must follow the order of the rectangles in the stream, as each result builds on the one
// before.
StreamBytes& zipped(StreamBytes& s, Deflater& deflater, const std::vector<std::uint8_t>& data) {
  auto packed = deflater.compress(data);
  return compactLength(s, packed.size()).append(packed);
}

struct TightFixture : ::testing::Test {
  TightFixture() { chain.setFrameBuffer(&frameBuffer); }
  // Takes a copy, so the closing empty update does not end up in the caller's stream.
  void read(StreamBytes stream) {
    stream.update(0);  // must still be read as a message after the rectangles
    chain.offer(stream.bytes);
  }
  // One update of rectangles, then the empty one.
  void expectReadCleanly() {
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(chain.reasons.empty()) << chain.reasons.front();
    // The second update counts only if the rectangles used up exactly their own bytes. One byte
    // too many or too few would make the reader start the empty message in the wrong place.
    EXPECT_EQ(chain.updatesCompleted, 2);
  }
  RGB at(int x, int y) const { return frameBuffer.rgbAt(x, y); }

  // Declared before the chain, so it is destroyed after the chain that was given its address.
  TrueColorFrameBuffer frameBuffer{32, 32};
  RecordingReaderChain chain;
};

TEST_F(TightFixture, FillPaintsTheRectangleAndTakesThreePixelBytes) {
  read(StreamBytes::afterServerInit()
           .update(2)
           .rect(1, 1, 3, 2, 7)
           .u8({0x80, 10, 20, 30})
           .rect(30, 30, 5, 5, 7)
           .u8({0x80, 1, 2, 3}));
  expectReadCleanly();
  EXPECT_EQ(at(1, 1), (RGB{10, 20, 30}));
  EXPECT_EQ(at(3, 2), (RGB{10, 20, 30}));
  // The first rectangle covers x 1 to 3 and y 1 to 2, so this is the first pixel to its right,
  // still the white of a new buffer.
  EXPECT_EQ(at(4, 2), (RGB{255, 255, 255}));
  // The second rectangle reaches past the edge: only its inside is drawn.
  EXPECT_EQ(at(31, 31), (RGB{1, 2, 3}));
}

TEST_F(TightFixture, WithoutAFrameBufferEveryRectangleKeepsTheStreamInStep) {
  // Takes back the buffer that the fixture's constructor set. No pixels can be checked here, only
  // that each kind of rectangle is still consumed to its end.
  chain.setFrameBuffer(nullptr);
  Deflater deflater;
  auto stream = StreamBytes::afterServerInit().update(3);
  stream.rect(0, 0, 3, 2, 7).u8({0x80, 10, 20, 30});
  stream.rect(0, 0, 2, 2, 7).u8({0x00});
  zipped(stream, deflater, std::vector<std::uint8_t>(12, 7));
  // 3 x 1 pixels make 9 bytes, so the gradient data follows raw, with no length in front.
  stream.rect(0, 0, 3, 1, 7).u8({0x60, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  read(stream);
  expectReadCleanly();
}

TEST_F(TightFixture, CopyFilterDataIsRawUnderTwelveBytesAndZippedFromTwelve) {
  Deflater deflater;
  auto stream = StreamBytes::afterServerInit().update(2);
  // 1 x 3 pixels: 9 bytes, raw.
  stream.rect(0, 0, 1, 3, 7).u8({0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  // 2 x 2 pixels: 12 bytes, zipped on stream 1 with an explicit copy filter.
  stream.rect(4, 4, 2, 2, 7).u8({0x50, 0x00});
  zipped(stream, deflater, {11, 12, 13, 21, 22, 23, 31, 32, 33, 41, 42, 43});
  read(stream);
  expectReadCleanly();
  EXPECT_EQ(at(0, 0), (RGB{1, 2, 3}));
  EXPECT_EQ(at(0, 2), (RGB{7, 8, 9}));
  EXPECT_EQ(at(5, 4), (RGB{21, 22, 23}));
  EXPECT_EQ(at(4, 5), (RGB{31, 32, 33}));
}

TEST_F(TightFixture, TwoColourPaletteTakesOneBitPerPixelRowByRow) {
  // 10 pixels wide: 2 bytes a row, the second giving only its 2 highest bits.
  auto stream = StreamBytes::afterServerInit().update(1);
  // The byte after the filter code is the number of colours less one: 1 means two, here black as
  // index 0 and white as index 1. Two rows of 2 bytes make 4, so the bits are sent raw.
  stream.rect(0, 0, 10, 2, 7).u8({0x40, 0x01, 1, 0, 0, 0, 255, 255, 255});
  // The highest bit is the leftmost pixel. Row 0 sets pixels 0 and 9, row 1 sets pixels 7 and 8.
  // The low six bits of each second byte are padding, and the ones in the last byte must not count
  // as pixels.
  stream.u8({0b10000000, 0b01000000, 0b00000001, 0b10111111});
  read(stream);
  expectReadCleanly();
  EXPECT_EQ(at(0, 0), (RGB{255, 255, 255}));
  EXPECT_EQ(at(1, 0), (RGB{0, 0, 0}));
  EXPECT_EQ(at(9, 0), (RGB{255, 255, 255}));
  EXPECT_EQ(at(7, 1), (RGB{255, 255, 255}));
  EXPECT_EQ(at(8, 1), (RGB{255, 255, 255}));
  EXPECT_EQ(at(9, 1), (RGB{0, 0, 0}));
  EXPECT_EQ(at(10, 1), (RGB{255, 255, 255}));  // outside the rectangle: untouched white
}

TEST_F(TightFixture, ManyColourPaletteTakesOneIndexBytePerPixel) {
  Deflater deflater;
  auto stream = StreamBytes::afterServerInit().update(1);
  // Three colours are announced as 2, followed by their 9 bytes. The 4 x 3 indexes come to 12
  // bytes, just enough to be zipped.
  stream.rect(2, 2, 4, 3, 7).u8({0x40, 0x01, 2, 1, 2, 3, 40, 50, 60, 70, 80, 90});
  zipped(stream, deflater, {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2});
  read(stream);
  expectReadCleanly();
  EXPECT_EQ(at(2, 2), (RGB{1, 2, 3}));
  EXPECT_EQ(at(3, 2), (RGB{40, 50, 60}));
  EXPECT_EQ(at(4, 2), (RGB{70, 80, 90}));
  // Indexes run on from row to row without padding. This is column 3 of row 2 in the rectangle,
  // index byte 2 * 4 + 3 = 11, whose value 2 picks the third colour.
  EXPECT_EQ(at(5, 4), (RGB{70, 80, 90}));
}

TEST_F(TightFixture, GradientFilterPredictsFromTheNeighbours) {
  const int w = 3, h = 2;
  const int pixels[h][w][3] = {{{10, 200, 30}, {20, 190, 35}, {40, 100, 250}},
                               {{15, 0, 255}, {255, 1, 2}, {128, 128, 128}}};
  // The encoder's residuals: the pixel minus the prediction, modulo 256.
  std::vector<std::uint8_t> residuals;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        int up = y > 0 ? pixels[y - 1][x][c] : 0;
        int left = x > 0 ? pixels[y][x - 1][c] : 0;
        int upLeft = x > 0 && y > 0 ? pixels[y - 1][x - 1][c] : 0;
        // The values reach both ends of the clamp at pixel (1, 1): green gives 190 + 0 - 200 =
        // -10, so 0, and blue gives 35 + 255 - 30 = 260, so 255.
        int prediction = x == 0 ? up : std::clamp(up + left - upLeft, 0, 255);
        // Wrapping keeps a negative difference in one byte: blue at (1, 1) is 2 - 255 = -253,
        // stored as 3, and the reader's 255 + 3 wraps back to 2.
        residuals.push_back(static_cast<std::uint8_t>((pixels[y][x][c] - prediction) & 0xFF));
      }
    }
  }
  Deflater deflater;
  auto stream = StreamBytes::afterServerInit().update(1);
  stream.rect(0, 0, w, h, 7).u8({0x60, 0x02});
  zipped(stream, deflater, residuals);
  read(stream);
  expectReadCleanly();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(at(x, y), (RGB{pixels[y][x][0], pixels[y][x][1], pixels[y][x][2]})) << x << "," << y;
  }
}

TEST_F(TightFixture, ZlibStreamsPersistUntilTheServerResetsThem) {
  // Two rectangles on one continuing stream, then 0x8F (reset all, fill), then a new stream.
  Deflater first, second;
  auto stream = StreamBytes::afterServerInit().update(4);
  stream.rect(0, 0, 2, 2, 7).u8({0x00});
  zipped(stream, first, std::vector<std::uint8_t>(12, 50));
  stream.rect(0, 2, 2, 2, 7).u8({0x00});
  // This data has no zlib header of its own, so it can be read only if the inflater kept its state
  // from the first rectangle.
  zipped(stream, first, std::vector<std::uint8_t>(12, 60));
  stream.rect(10, 10, 1, 1, 7).u8({0x8F, 9, 9, 9});
  stream.rect(0, 4, 2, 2, 7).u8({0x00});
  // A new deflater starts with a fresh zlib header, which a stream still in progress would not
  // accept. The reset just before makes it readable.
  zipped(stream, second, std::vector<std::uint8_t>(12, 70));
  read(stream);
  expectReadCleanly();
  EXPECT_EQ(at(1, 1), (RGB{50, 50, 50}));
  EXPECT_EQ(at(1, 3), (RGB{60, 60, 60}));
  EXPECT_EQ(at(10, 10), (RGB{9, 9, 9}));
  EXPECT_EQ(at(1, 5), (RGB{70, 70, 70}));
}

std::vector<std::uint8_t> jpegOf(int width, int height, RGB colour) {
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < width * height; ++i)
    rgb.insert(rgb.end(), {static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                           static_cast<std::uint8_t>(colour[2])});
  tjhandle handle = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  // Full colour resolution and quality 95 keep a plain colour close to its source. With a null
  // buffer and zero size the library allocates the output itself, so the bytes are copied out
  // before tjFree releases them.
  tjCompress2(handle, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0);
  std::vector<std::uint8_t> out(jpeg, jpeg + size);
  tjFree(jpeg);
  tjDestroy(handle);
  return out;
}

TEST_F(TightFixture, JpegIsDrawnAtTheRectangleAndABrokenOneIsPassedOver) {
  auto image = jpegOf(8, 8, {200, 100, 50});
  auto stream = StreamBytes::afterServerInit().update(3);
  stream.rect(4, 4, 8, 8, 7).u8({0x90});
  compactLength(stream, image.size()).append(image);
  // The length is correct and only the content is no JPEG, so the reader can step over the four
  // bytes and go on to the next rectangle.
  stream.rect(20, 20, 8, 8, 7).u8({0x90, 4, 'j', 'u', 'n', 'k'});
  // Past the buffer's corner: only its inside is drawn.
  auto corner = jpegOf(8, 8, {20, 40, 220});
  stream.rect(28, 28, 8, 8, 7).u8({0x90});
  compactLength(stream, corner.size()).append(corner);
  read(stream);
  expectReadCleanly();
  for (auto [x, y, colour] : {std::tuple{8, 8, RGB{200, 100, 50}}, std::tuple{31, 31, RGB{20, 40, 220}}}) {
    RGB drawn = at(x, y);
    // JPEG is lossy, so each channel may be off by up to 3.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(drawn[c], colour[c], 3) << x << "," << y;
  }
  EXPECT_EQ(at(22, 22), (RGB{255, 255, 255}));
  // The last pixel of the broken rectangle, and also the one diagonally before the corner image
  // that starts at 28.
  EXPECT_EQ(at(27, 27), (RGB{255, 255, 255}));
}

TEST(TightErrors, EachEndsTheSessionWithItsText) {
  struct Case {
    StreamBytes body;
    // Only the start is compared, so a case can leave out the detail that follows, as the inflate
    // one does.
    std::string reasonStart;
  };
  const Case cases[] = {
      {StreamBytes{}.rect(0, 0, 4, 4, 7).u8({0xA0}), "Tight encoding: bad subencoding value received.\n"},
      {StreamBytes{}.rect(0, 0, 4, 4, 7).u8({0xF3}), "Tight encoding: bad subencoding value received.\n"},
      {StreamBytes{}.rect(0, 0, 4, 4, 7).u8({0x40, 3}), "Tight encoding: unknown filter code 3 received.\n"},
      {StreamBytes{}.rect(0, 0, 4, 4, 7).u8({0x00, 5, 1, 2, 3, 4, 5}), "Inflate error: "},
      {StreamBytes{}.rect(0, 0, 2049, 1, 7).u8({0x00}), "Tight encoding: rectangle wider than 2048 received.\n"},
  };
  for (const auto& c : cases) {
    RecordingReaderChain chain;
    // Each case has its own chain, since an error ends the session. The trailing empty update
    // gives the reader more input after the error, and there must still be just one reason.
    chain.offer(StreamBytes::afterServerInit().update(1).append(c.body.bytes).u8({0, 0, 0, 0}).bytes);
    ASSERT_EQ(chain.reasons.size(), 1u) << c.reasonStart;
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(chain.reasons[0].rfind(c.reasonStart, 0), 0u) << chain.reasons[0];
    EXPECT_EQ(chain.reasons[0].back(), '\n');
  }
}

}  // namespace
}  // namespace tandor
