#include "session/framebuffer/MovieDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/Patience.h"

namespace tandor {
namespace {

using namespace std::chrono_literals;
using videofixture::Container;
using videofixture::Rgb;

const std::vector<Rgb>& kColours = videofixture::kDistinctColours;

// Picture i has colour i % 7. The demuxer reads up to 5 s of a live stream to learn its
// streams before it hands out the first packet, so the streams run 6 s; the tests look at the
// first kFrames pictures and stop.
constexpr int kFrames = 28;
constexpr int kStreamFrames = 150;

std::vector<Rgb> cycle(int count, int first = 0) {
  std::vector<Rgb> colours;
  for (int i = first; i < first + count; ++i) colours.push_back(kColours[i % kColours.size()]);
  return colours;
}

Rgb colourAt(const GeneratedImage& image, int x, int y) {
  const std::uint32_t p = image.picture()->pixel(x, y);
  return {std::uint8_t(p >> 24), std::uint8_t(p >> 16), std::uint8_t(p >> 8)};
}

Rgb centreOf(const GeneratedImage& image) { return colourAt(image, image.width() / 2, image.height() / 2); }

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 12 && std::abs(a.g - b.g) <= 12 && std::abs(a.b - b.b) <= 12; }

void expectColour(Rgb actual, Rgb expected) {
  EXPECT_TRUE(near(actual, expected)) << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << " instead of "
                                      << int(expected.r) << "," << int(expected.g) << "," << int(expected.b);
}

struct Received {
  Rgb colour;
  int width, height;
};

// Stands for the browser screen: notes every image; keeps them all when asked to.
class ImageRecorder : public UpdateMovieImageProtocol {
 public:
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override {
    EXPECT_TRUE(platform::RunLoop::isMainThread());
    received.push_back({centreOf(*image), image->width(), image->height()});
    if (kept.size() < keepFirst) kept.push_back(image);
  }
  std::vector<Received> received;
  std::vector<std::shared_ptr<GeneratedImage>> kept;
  std::size_t keepFirst = 0;
};

std::shared_ptr<MovieDecoder> startDecoder(const std::shared_ptr<ImageRecorder>& recorder) {
  // The main run loop belongs to the thread that first asks for it: the test's, not the
  // decoder's, which posts its pictures there.
  platform::RunLoop::main();
  MovieDecoder::setup();
  auto decoder = std::make_shared<MovieDecoder>();
  decoder->setDelegate(recorder);
  decoder->setLatency(10);  // no skipping: every picture is shown
  decoder->start();
  return decoder;
}

void feed(MovieDecoder& decoder, const std::vector<std::uint8_t>& bytes, unsigned seed) {
  for (auto& piece : videofixture::randomPieces(bytes, seed, 2000)) decoder.queuePacket(std::move(piece));
}

TEST(MovieDecoder, HandsOverRGBImagesInOrder) {
  auto sizeChange = videofixture::encodeSolidColours(cycle(kFrames / 2), 64, 48, 25);
  auto second = videofixture::encodeSolidColours(cycle(kStreamFrames - kFrames / 2, kFrames / 2), 32, 16, 25);
  sizeChange.insert(sizeChange.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int smallerFrom;  // the first picture of 32 x 16
  } cases[] = {
      {"h264", videofixture::encodeSolidColours(cycle(kStreamFrames), 64, 48, 25), kStreamFrames},
      {"mpeg-ts", videofixture::encodeSolidColours(cycle(kStreamFrames), 64, 48, 25, Container::MpegTS), kStreamFrames},
      {"size change", sizeChange, kFrames / 2}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = std::make_shared<ImageRecorder>();
    auto decoder = startDecoder(recorder);
    feed(*decoder, c.bytes, 9);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return recorder->received.size() >= kFrames; },
                                                   testsupport::kPatience));
    decoder->stop();
    // A picture more than one period late (on a busy machine) is dropped: the images are the
    // stream's pictures in order, with at most a few left out.
    expectColour(recorder->received[0].colour, kColours[0]);
    int picture = 0;
    for (std::size_t i = 0; i < recorder->received.size(); ++i, ++picture) {
      const Received& image = recorder->received[i];
      while (picture < kStreamFrames && !near(image.colour, kColours[picture % kColours.size()])) ++picture;
      ASSERT_LT(picture, kStreamFrames) << "image " << i << " is no picture of the stream";
      EXPECT_EQ(image.width, picture < c.smallerFrom ? 64 : 32) << "image " << i;
    }
    EXPECT_LT(picture, 2 * int(recorder->received.size()));
  }
}

TEST(MovieDecoder, AnImageStillHeldIsNeverOverwritten) {
  auto recorder = std::make_shared<ImageRecorder>();
  recorder->keepFirst = 2;  // the browser still shows these two while later pictures arrive
  auto decoder = startDecoder(recorder);
  feed(*decoder, videofixture::encodeSolidColours(cycle(kStreamFrames), 64, 48, 25), 4);
  ASSERT_TRUE(
      platform::RunLoop::main().runUntil([&] { return recorder->received.size() >= 12; }, testsupport::kPatience));
  decoder->stop();
  ASSERT_EQ(recorder->kept.size(), 2u);
  expectColour(recorder->received[0].colour, kColours[0]);
  // Each kept image still shows what it showed when it arrived, ten pictures later.
  expectColour(centreOf(*recorder->kept[0]), recorder->received[0].colour);
  expectColour(centreOf(*recorder->kept[1]), recorder->received[1].colour);
  EXPECT_FALSE(near(recorder->received[0].colour, recorder->received[1].colour));
}

// Each image is the picture in the screen's layout, opaque, at the screen's size when one is
// set (stretched to it whatever its aspect), at its own size otherwise; a new size applies to
// the pictures that follow.
TEST(MovieDecoder, ImagesAreThePictureAtTheScreensSize) {
  const videofixture::Quadrants quadrants{kColours[0], kColours[1], kColours[2], kColours[3]};
  const auto bytes =
      videofixture::encodeQuadrants(std::vector<videofixture::Quadrants>(kStreamFrames, quadrants), 64, 48, 25);
  struct Case {
    const char* name;
    int screenWidth, screenHeight;  // 0: none set
    int width, height;              // of the images
  } cases[] = {{"no screen size", 0, 0, 64, 48}, {"larger", 200, 150, 200, 150}, {"smaller, flatter", 48, 16, 48, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto recorder = std::make_shared<ImageRecorder>();
    recorder->keepFirst = 1;
    platform::RunLoop::main();
    MovieDecoder::setup();
    auto decoder = std::make_shared<MovieDecoder>();
    decoder->setDelegate(recorder);
    decoder->setLatency(10);
    decoder->setScreenSize(c.screenWidth, c.screenHeight);
    decoder->start();
    feed(*decoder, bytes, 5);
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return !recorder->kept.empty(); }, testsupport::kPatience));
    // Later pictures at another size.
    decoder->setScreenSize(90, 30);
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return !recorder->received.empty() && recorder->received.back().width == 90; }, testsupport::kPatience));
    decoder->stop();
    EXPECT_EQ(recorder->received.back().height, 30);

    const GeneratedImage& image = *recorder->kept[0];
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);
    ASSERT_FALSE(image.picture()->isEmpty());
    EXPECT_TRUE(image.picture()->opaque);
    for (int i = 0; i < 4; ++i) {
      const int x = (i % 2 ? 3 : 1) * c.width / 4, y = (i / 2 ? 3 : 1) * c.height / 4;
      SCOPED_TRACE(testing::Message() << "at " << x << "," << y);
      expectColour(colourAt(image, x, y), quadrants[i]);
    }
    // The corners, where a picture cut or shifted by a row or a column shows first.
    expectColour(colourAt(image, 0, 0), quadrants[0]);
    expectColour(colourAt(image, c.width - 1, c.height - 1), quadrants[3]);
  }
}

TEST(MovieDecoder, ReadFillsTheRequestAcrossBlocks) {
  auto decoder = std::make_shared<MovieDecoder>();
  decoder->queuePacket({1, 2, 3, 4, 5});
  decoder->queuePacket({6, 7, 8});
  std::uint8_t buffer[8] = {};
  EXPECT_EQ(decoder->readMaxLength(buffer, 0), 0);
  EXPECT_EQ(decoder->readMaxLength(buffer, 6), 6);
  EXPECT_EQ(buffer[5], 6);
  // Two bytes are left and nothing more is queued: the read answers what it has.
  EXPECT_EQ(decoder->readMaxLength(buffer, 6), 2);
  EXPECT_EQ(buffer[1], 8);
  decoder->queuePacket({9});
  decoder->queuePacket({});
  // Bytes copied before the end of the stream are discarded.
  EXPECT_EQ(decoder->readMaxLength(buffer, 4), kStreamFinished);
  EXPECT_EQ(decoder->readMaxLength(buffer, 4), kStreamFinished);  // at once, without a block
}

TEST(MovieDecoder, VideoWaitingToBeReadIsBoundedInBlocks) {
  auto decoder = std::make_shared<MovieDecoder>();  // not started: nothing reads
  std::size_t taken = 0;
  for (int i = 0; i < 1000; ++i) {
    if (decoder->queuePacket(DataBlock(std::vector<std::uint8_t>(10, 0x47)))) ++taken;
  }
  EXPECT_EQ(taken, std::size_t(BlockQueueReader::kMaxQueuedBlocks));
  // Not one more fits; the end of the stream still does.
  EXPECT_FALSE(decoder->queuePacket({1, 2, 3}));
  EXPECT_TRUE(decoder->queuePacket({}));
}

TEST(MovieDecoder, StopReturnsWhileBothThreadsWait) {
  auto partial = videofixture::encodeSolidColours(kColours, 64, 48, 25);
  partial.resize(partial.size() / 2);
  for (bool withData : {false, true}) {
    auto recorder = std::make_shared<ImageRecorder>();
    auto decoder = startDecoder(recorder);
    if (withData) feed(*decoder, partial, 2);
    decoder->stop();
    EXPECT_TRUE(decoder->isTerminated());
  }
}

TEST(MovieDecoder, OnceItsThreadsHaveEndedPayloadsAreDropped) {
  auto recorder = std::make_shared<ImageRecorder>();
  auto decoder = startDecoder(recorder);
  decoder->queuePacket({});  // the stream ends before it could be opened
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] {
        return !decoder->queuePacket({1, 2, 3});
      },
      testsupport::kPatience));
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(decoder->queuePacket(DataBlock(std::vector<std::uint8_t>(2000, 0x47))));
  EXPECT_EQ(decoder->queuedPackets(), 0);
  decoder->stop();
}

TEST(MovieDecoder, StopBeforeStartAndReleaseWithoutStopEndEverything) {
  int moved = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kPlaylistPlayerMovedNotification, [&](const platform::Notification&) { ++moved; });
  {
    auto unstarted = std::make_shared<MovieDecoder>();
    unstarted->stop();
    EXPECT_TRUE(unstarted->isTerminated());
  }
  EXPECT_EQ(moved, 2);  // made, stopped
  {
    auto recorder = std::make_shared<ImageRecorder>();
    auto running = startDecoder(recorder);
    feed(*running, videofixture::encodeSolidColours(cycle(kFrames), 32, 32, 25), 1);
  }                     // released while its threads run: they are stopped and joined
  EXPECT_EQ(moved, 5);  // made, started, stopped
}

}  // namespace
}  // namespace tandor
