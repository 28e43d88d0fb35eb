/*
 * Feeds encoded video through an in-memory stream, opens it by its "internal:" URL and checks what
 * the demuxer and decoder make of it. A QueueStream is filled, ended with an empty block and
 * registered; the registration supplies the URL, which VideoInput resolves back to the stream.
 * decodeAll then runs the whole path to pictures and keeps their size and centre colour. The
 * stream must stay owned by the test while it is read, as the registry does not keep it alive.
 * Other tests cover URL parsing, refused input, decoder threads and frame rates.
 */
#include "session/decoding/InternalInput.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/tcp.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "session/decoding/InternalStreamRegistry.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/VideoInput.h"
#include "tests/session/decoding/QueueStream.h"

namespace tandor {
namespace {

using videofixture::Container;
using videofixture::Rgb;

// Each colour becomes one encoded picture, so a lost, repeated or reordered picture shows up as a
// wrong count or a wrong centre.
const std::vector<Rgb> kColours = {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {250, 250, 250}, {10, 10, 10}};

struct DecodedPicture {
  int width, height;
  std::array<int, 3> centreYUV;
};

// The chroma planes have half the width and height, so the coordinates are halved again. For 64x48
// the luma sample is at column 32, row 24, and the chroma samples are at column 16, row 12. The
// picture must be planar 4:2:0 with 8-bit samples.
std::array<int, 3> centreOf(const PictureData& picture) {
  const int x = picture.width() / 2, y = picture.height() / 2;
  return {picture.plane(0)[y * picture.linesize()[0] + x], picture.plane(1)[y / 2 * picture.linesize()[1] + x / 2],
          picture.plane(2)[y / 2 * picture.linesize()[2] + x / 2]};
}

// Reads and decodes the whole input on the calling thread.
std::vector<DecodedPicture> decodeAll(const std::string& url) {
  std::vector<DecodedPicture> pictures;
  auto video = VideoInput::open(url, {.maxAnalyzeDuration = 1'000'000, .threadCount = 2});
  // A failed open gives an empty list, which callers notice through the number of pictures.
  if (!video) return pictures;
  PictureCopier copier;
  auto receive = [&] {
    AVFrame* frame = video->frame();
    // Takes every picture the decoder has ready, as one packet may yield none or several. Emptying
    // it after each packet also leaves room for the next avcodec_send_packet, whose result is not
    // checked.
    while (avcodec_receive_frame(video->codec(), frame) == 0) {
      PictureData picture(frame->width, frame->height, PictureCopier::displayFormatFor(AVPixelFormat(frame->format)));
      EXPECT_TRUE(copier.copy(*frame, picture));
      pictures.push_back({frame->width, frame->height, centreOf(picture)});
      av_frame_unref(frame);
    }
  };
  while (true) {
    PacketData packet;
    if (!video->readPacket(packet)) break;
    if (!video->isVideo(packet)) continue;
    avcodec_send_packet(video->codec(), packet.packet());
    receive();
  }
  // A null packet puts the decoder into draining mode, so that it gives up the pictures it holds
  // back for reordering or threading. Without it the last pictures would be missing.
  avcodec_send_packet(video->codec(), nullptr);
  receive();
  return pictures;
}

// The number is read after the prefix if there is one: leading spaces are skipped, reading stops
// at the first character that is not a digit, and text without a number gives 0.
TEST(InternalInput, HandleIsReadFromTheUrlWithAtolRules) {
  struct Case {
    const char* url;
    long handle;
  } cases[] = {{"internal:42", 42}, {"internal:", 0}, {"internal: -7", -7}, {"internal:12abc", 12}, {"42", 42},
               {"http://x/1", 0},   {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(InternalInput::handleFromUrl(c.url), c.handle) << c.url;
}

TEST(InternalInput, RegistryHandsOutHandlesNotAddresses) {
  auto stream = std::make_shared<QueueStream>();
  long first = InternalStreamRegistry::add(stream);
  // Registering the same stream again gives a separate handle, so removing the first leaves the
  // second registered.
  long second = InternalStreamRegistry::add(stream);
  EXPECT_GT(first, 0);
  EXPECT_NE(first, second);
  EXPECT_NE(first, reinterpret_cast<long>(stream.get()));
  EXPECT_EQ(InternalStreamRegistry::find(first), stream);
  EXPECT_EQ(InternalStreamRegistry::urlFor(first), "internal:" + std::to_string(first));
  InternalStreamRegistry::remove(first);
  EXPECT_EQ(InternalStreamRegistry::find(first), nullptr);
  stream.reset();  // gone while still registered
  EXPECT_EQ(InternalStreamRegistry::find(second), nullptr);
  InternalStreamRegistry::remove(second);
}

// The bare prefix means handle 0, which is no stream's since handles are positive. The
// registration still has a URL after its stream is destroyed, but opening it must fail like an
// unknown handle.
TEST(InternalInput, UnknownOrGoneStreamsAreEmpty) {
  auto gone = std::make_shared<QueueStream>();
  InternalStreamRegistration registration(gone);
  gone.reset();
  for (const std::string& url : {std::string("internal:"), std::string("internal:987654321"), registration.url()}) {
    EXPECT_EQ(InternalInput::open(url), nullptr) << url;
  }
}

// Fixed seeds make the random cuts repeatable. Pieces of at most 60 bytes are shorter than a
// 188-byte transport stream packet, so the reader has to join several blocks to get one packet.
TEST(InternalInput, DecodesStreamsFedInRandomPieces) {
  const auto h264 = videofixture::encodeSolidColours(kColours, 64, 48, 25, Container::H264);
  const auto ts = videofixture::encodeSolidColours(kColours, 64, 48, 25, Container::MpegTS);
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>* bytes;
    unsigned seed;
    std::size_t maxPiece;
  } cases[] = {{"h264 small pieces", &h264, 1, 40},
               {"h264 large pieces", &h264, 2, 5000},
               {"ts small pieces", &ts, 3, 60},
               {"ts large pieces", &ts, 4, 9000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = std::make_shared<QueueStream>();
    stream->enqueuePieces(*c.bytes, c.seed, c.maxPiece);
    // Without this end the demuxer would wait for more data after the last piece and decodeAll
    // would not return.
    stream->enqueue({});
    InternalStreamRegistration registration(stream);
    auto pictures = decodeAll(registration.url());
    ASSERT_EQ(pictures.size(), kColours.size());
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].width, 64);
      EXPECT_EQ(pictures[i].height, 48);
      auto expected = videofixture::yuvOf(kColours[i]);
      for (int p = 0; p < 3; ++p) EXPECT_NEAR(pictures[i].centreYUV[p], expected[p], 4) << "picture " << i;
    }
  }
}

// A picture one thread decodes in a fraction of its period gets one decoder thread, however many
// processors are allowed; a larger one gets more, never more than allowed.
TEST(InternalInput, DecoderThreadsFollowThePictureSizeUpToTheAllowedCount) {
  // The last three rows share a size that calls for 3 threads: 8 allowed gives 3, 2 allowed gives
  // 2, and 1 allowed gives 1.
  struct Case {
    int width, height, allowed, threads;
  } cases[] = {{320, 240, 8, 1}, {1280, 720, 8, 1}, {1920, 1080, 8, 3}, {1920, 1080, 2, 2}, {1920, 1080, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.allowed) +
                 " allowed");
    auto stream = std::make_shared<QueueStream>();
    stream->enqueuePieces(videofixture::encodeSolidColours({kColours[0], kColours[1]}, c.width, c.height, 25), 5, 9000);
    stream->enqueue({});
    InternalStreamRegistration registration(stream);
    auto video = VideoInput::open(registration.url(), {.maxAnalyzeDuration = 1'000'000, .threadCount = c.allowed});
    ASSERT_TRUE(video);
    EXPECT_EQ(video->codec()->thread_count, c.threads);
  }
}

TEST(InternalInput, FollowsAPictureSizeChangeInMidStream) {
  auto bytes = videofixture::encodeSolidColours({kColours[0], kColours[1]}, 64, 48, 25);
  auto smaller = videofixture::encodeSolidColours({kColours[2]}, 32, 16, 25);
  // The two encodings are joined with no break, so a piece of up to 300 bytes may hold the end of
  // one and the start of the other. decodeAll takes each size from the decoded frame, not from
  // what was found at opening.
  bytes.insert(bytes.end(), smaller.begin(), smaller.end());
  auto stream = std::make_shared<QueueStream>();
  stream->enqueuePieces(bytes, 5, 300);
  stream->enqueue({});
  InternalStreamRegistration registration(stream);
  auto pictures = decodeAll(registration.url());
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[1].width, 64);
  EXPECT_EQ(pictures[2].width, 32);
  EXPECT_EQ(pictures[2].height, 16);
  EXPECT_NEAR(pictures[2].centreYUV[0], videofixture::yuvOf(kColours[2])[0], 4);
}

TEST(InternalInput, GarbageIsRefusedWithoutHanging) {
  auto stream = std::make_shared<QueueStream>();
  stream->enqueue(DataBlock(std::vector<std::uint8_t>(4000, 0x5a)));
  // The end lets probing run out of data and give up instead of waiting for more.
  stream->enqueue({});
  InternalStreamRegistration registration(stream);
  EXPECT_EQ(VideoInput::open(registration.url(), {}), nullptr);
}

TEST(InternalInput, APlaylistOrAnyOtherFormatIsRefusedWithoutOpeningItsAddresses) {
  // A listener that records whether anyone connects; it never answers.
  boost::asio::io_context context;
  // Port 0 lets the system pick a free port, which is then written into the texts below.
  boost::asio::ip::tcp::acceptor target(context, {boost::asio::ip::address_v4::loopback(), 0});
  // In the expected case nobody connects, and a blocking accept at the end would then wait
  // forever.
  target.non_blocking(true);
  const std::string address = "http://127.0.0.1:" + std::to_string(target.local_endpoint().port()) + "/a.ts";
  const std::string texts[] = {
      "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + address + "\n#EXT-X-ENDLIST\n",
      "ffconcat version 1.0\nfile '" + address + "'\n",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    auto stream = std::make_shared<QueueStream>();
    stream->enqueue(DataBlock(std::vector<std::uint8_t>(text.begin(), text.end())));
    stream->enqueue({});
    InternalStreamRegistration registration(stream);
    EXPECT_EQ(VideoInput::open(registration.url(), {}), nullptr);
  }
  boost::system::error_code ec;
  boost::asio::ip::tcp::socket accepted(context);
  // The system completes connections to a listening socket before accept is called, so an attempt
  // made during either round would still be waiting here.
  target.accept(accepted, ec);
  EXPECT_EQ(ec, boost::asio::error::would_block) << "an address of the stream was opened";
}

// The real rate wins when it is valid, as 25 does over 30. A rate of 0/0 must count as absent and
// end as 0, not as a division by zero, while 30000/1001 gives about 29.97.
TEST(VideoInput, FrameRateFallsBackToTheAverageThenToNone) {
  struct Case {
    AVRational real, average;
    double rate;
  } cases[] = {{{25, 1}, {30, 1}, 25}, {{0, 0}, {30, 1}, 30}, {{0, 0}, {0, 0}, 0}, {{30000, 1001}, {0, 1}, 29.97}};
  for (const auto& c : cases) {
    AVStream stream{};
    stream.r_frame_rate = c.real;
    stream.avg_frame_rate = c.average;
    EXPECT_NEAR(VideoInput::frameRateOf(stream), c.rate, 0.01);
  }
}

}  // namespace
}  // namespace tandor
