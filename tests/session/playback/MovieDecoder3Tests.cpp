#include "session/playback/MovieDecoder3.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include "common/CommonUtils.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

using namespace std::chrono_literals;
using videofixture::Container;
using videofixture::Rgb;

const std::vector<Rgb>& kColours = videofixture::kDistinctColours;

// Stands for the session connection: the stream view and the decoder it feeds. It notes the
// colour of every picture the view has shown.
class RecordingSession : public MovieDecoder3Delegate {
 public:
  RecordingSession() : view(std::make_shared<YUVRGBGLView>(platform::Rect{0, 0, 32, 24}, 1, false)) {}

  std::shared_ptr<YUVRGBGLView> getGLView() override {
    noteShownPicture();
    return view;
  }
  // The view draws on its own thread; reading back waits for the pictures handed over before,
  // so every call sees at most one new picture.
  void noteShownPicture() {
    auto image = view->lastPictureRGBA();
    if (view->presentedCount() == noted) return;
    noted = view->presentedCount();
    const std::uint8_t* p = image.pixels.data() + (image.height / 2 * image.width + image.width / 2) * 4;
    shown.push_back({p[0], p[1], p[2]});
  }

  std::shared_ptr<MovieDecoder3> makeDecoder(double bufferTime) {
    auto decoder = std::make_shared<MovieDecoder3>();
    decoder->setDelegate(std::static_pointer_cast<MovieDecoder3Delegate>(self.lock()));
    decoder->setBufferTimeInSec(bufferTime);
    decoder->setMinFrameBuffer(2);
    return decoder;
  }

  std::shared_ptr<YUVRGBGLView> view;
  std::vector<Rgb> shown;
  long noted = 0;
  std::weak_ptr<RecordingSession> self;
};

std::shared_ptr<RecordingSession> makeSession() {
  auto session = std::make_shared<RecordingSession>();
  session->self = session;
  return session;
}

void feed(MovieDecoder3& decoder, const std::vector<std::uint8_t>& bytes, unsigned seed) {
  for (auto& piece : videofixture::randomPieces(bytes, seed, 1500)) decoder.queuePacket(std::move(piece));
}

void expectShown(const std::vector<Rgb>& shown, const std::vector<Rgb>& expected) {
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "picture " << i);
    EXPECT_NEAR(shown[i].r, expected[i].r, 10);
    EXPECT_NEAR(shown[i].g, expected[i].g, 10);
    EXPECT_NEAR(shown[i].b, expected[i].b, 10);
  }
}

class MovieDecoder3Test : public testing::Test {
 protected:
  testsupport::TempHome home;
  platform::RunLoop& loop = platform::RunLoop::main();
};

TEST_F(MovieDecoder3Test, ShowsEveryPictureOfAStreamInOrder) {
  std::vector<std::uint8_t> sizeChange =
      videofixture::encodeSolidColours({kColours[0], kColours[1], kColours[2]}, 64, 48, 25);
  auto second = videofixture::encodeSolidColours({kColours[3], kColours[4], kColours[5]}, 48, 32, 25);
  sizeChange.insert(sizeChange.end(), second.begin(), second.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int width, height;
    std::vector<Rgb> colours;
  } cases[] = {
      {"h264", videofixture::encodeSolidColours(kColours, 64, 48, 25, Container::H264), 64, 48, kColours},
      {"mpeg-ts", videofixture::encodeSolidColours(kColours, 64, 48, 25, Container::MpegTS), 64, 48, kColours},
      {"size change", sizeChange, 48, 32, {kColours.begin(), kColours.begin() + 6}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = makeSession();
    auto decoder = session->makeDecoder(0.2);
    feed(*decoder, c.bytes, 11);
    decoder->queuePacket({});  // the stream ends after these pictures
    decoder->start();
    ASSERT_TRUE(loop.runUntil([&] { return session->view->presentedCount() == long(c.colours.size()); },
                              testsupport::kPatience));
    session->noteShownPicture();
    expectShown(session->shown, c.colours);
    EXPECT_EQ(decoder->width(), c.width);
    EXPECT_EQ(decoder->height(), c.height);
    EXPECT_EQ(decoder->frameRate(), 25);
    ASSERT_TRUE(loop.runUntil([&] { return !decoder->hasDisplayTimer(); },
                              testsupport::kPatience));  // ran dry: the timer stops
    EXPECT_EQ(decoder->playerState(), PlayerState::Normal);
    decoder->stop();
  }
}

TEST_F(MovieDecoder3Test, StopReturnsWhileTheWorkerWaitsForData) {
  auto partial = videofixture::encodeSolidColours(kColours, 64, 48, 25);
  partial.resize(partial.size() / 2);
  for (bool withData : {false, true}) {
    auto session = makeSession();
    auto decoder = session->makeDecoder(0.5);
    if (withData) feed(*decoder, partial, 3);
    decoder->start();
    if (withData) {
      ASSERT_TRUE(loop.runUntil([&] { return decoder->queuedPieces() == 0; }, testsupport::kPatience));
    }
    decoder->stop();  // the worker waits for more: stopping wakes it, and it ends by itself
    EXPECT_FALSE(decoder->hasDisplayTimer());
    EXPECT_FALSE(decoder->queuePacket({1, 2, 3}));
    EXPECT_TRUE(loop.runUntil([&] { return !decoder->isDecoding(); }, testsupport::kPatience));
  }
}

// The view draws on its own thread, slowly here (a large render buffer): the decoder is stopped
// and released while its pictures are still lent to the view, then the view stops mid-draw.
TEST_F(MovieDecoder3Test, StoppingWhileTheViewDrawsLeavesNothingBehind) {
  class SlowView : public MovieDecoder3Delegate {
   public:
    std::shared_ptr<YUVRGBGLView> getGLView() override { return view; }
    std::shared_ptr<YUVRGBGLView> view = std::make_shared<YUVRGBGLView>(platform::Rect{0, 0, 1600, 1200}, 2, false);
  };
  auto session = std::make_shared<SlowView>();
  auto decoder = std::make_shared<MovieDecoder3>();
  decoder->setDelegate(std::static_pointer_cast<MovieDecoder3Delegate>(session));
  decoder->setBufferTimeInSec(0.1);
  feed(*decoder, videofixture::encodeSolidColours(kColours, 320, 240, 25), 4);
  decoder->queuePacket({});
  decoder->start();
  ASSERT_TRUE(loop.runUntil([&] { return session->view->presentedCount() > 0; }, testsupport::kPatience));
  decoder->stop();
  decoder.reset();
  session->view->destroy();
  EXPECT_TRUE(session->view->lastPictureRGBA().pixels.empty());
}

TEST_F(MovieDecoder3Test, StopBeforeStartReturnsAtOnce) {
  auto session = makeSession();
  auto decoder = std::make_shared<MovieDecoder3>();
  decoder->setDelegate(std::static_pointer_cast<MovieDecoder3Delegate>(session));
  decoder->stop();
  EXPECT_FALSE(decoder->hasDisplayTimer());
  EXPECT_EQ(decoder->width(), -1);
}

TEST_F(MovieDecoder3Test, ANewDecoderAfterStopDecodesTheNextStream) {
  auto session = makeSession();
  auto first = session->makeDecoder(0.2);
  first->start();
  feed(*first, videofixture::encodeSolidColours({kColours[0], kColours[1]}, 64, 48, 25), 5);
  first->stop();  // "ve" in the middle of the stream
  first.reset();

  const std::vector<Rgb> next = {kColours[2], kColours[3], kColours[4], kColours[5], kColours[6]};
  auto second = session->makeDecoder(0.2);
  second->start();
  session->shown.clear();
  long before = session->view->presentedCount();
  session->noted = before;
  feed(*second, videofixture::encodeSolidColours(next, 64, 48, 25), 6);
  second->queuePacket({});
  ASSERT_TRUE(loop.runUntil([&] { return session->view->presentedCount() == before + long(next.size()); },
                            testsupport::kPatience));
  session->noteShownPicture();
  expectShown(session->shown, next);
  second->stop();
}

TEST_F(MovieDecoder3Test, OnceTheWorkerHasEndedPiecesAreDropped) {
  const std::vector<std::uint8_t> garbage(200'000, 0x47);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"stream that ended", videofixture::encodeSolidColours({kColours[0], kColours[1]}, 64, 48, 25)},
      {"stream that cannot be opened", garbage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto session = makeSession();
    auto decoder = session->makeDecoder(0.2);
    feed(*decoder, c.bytes, 9);
    decoder->queuePacket({});
    decoder->start();
    ASSERT_TRUE(loop.runUntil([&] { return !decoder->isDecoding(); }, testsupport::kPatience));
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(decoder->queuePacket(DataBlock(std::vector<std::uint8_t>(1500, 0x5a))));
    EXPECT_EQ(decoder->queuedPieces(), 0);
    decoder->stop();
  }
}

// A server that sends a valid stream far faster than it plays fills the queue again and again:
// what is dropped goes in whole pictures, up to the next keyframe, so every picture decodes
// cleanly. Pieces dropped as they came would cut pictures apart and leave the decoder broken
// ones. The pictures all differ (a moving pattern), so that a gap shows in the next one.
TEST_F(MovieDecoder3Test, AStreamSentFasterThanItPlaysLosesOnlyWholePictures) {
  const auto stream = videofixture::encode(160, 120, 25, 48, Container::H264, [](AVFrame& frame, int index) {
    for (int plane = 0; plane < 3; ++plane) {
      const int shift = plane == 0 ? 0 : 1;
      for (int y = 0; y < frame.height >> shift; ++y) {
        std::uint8_t* row = frame.data[plane] + y * frame.linesize[plane];
        for (int x = 0; x < frame.width >> shift; ++x)
          row[x] = static_cast<std::uint8_t>(x + y * (plane + 1) + 5 * index);
      }
    }
  });
  const auto pieces = videofixture::randomPieces(stream, 7, 1500);
  auto session = makeSession();
  auto decoder = session->makeDecoder(0.2);
  decoder->start();
  // Eight more copies of the stream (more than the queue holds) at each turn of the run loop,
  // until the queue has overflowed and a second's pictures are shown.
  ASSERT_TRUE(loop.runUntil(
      [&] {
        for (int copy = 0; copy < 8; ++copy) {
          for (const auto& piece : pieces) decoder->queuePacket(DataBlock(piece));
        }
        return decoder->droppedUnits() > 0 && session->view->presentedCount() > 25;
      },
      testsupport::kPatience));
  EXPECT_EQ(decoder->decodeErrors(), 0u);
  decoder->stop();
}

TEST_F(MovieDecoder3Test, InteractionLastsItsTimeoutAfterTheLastInput) {
  platform::ManualClock clock;
  auto decoder = std::make_shared<MovieDecoder3>();
  EXPECT_EQ(decoder->interactionMode(), 3.0);
  for (int second = 0; second < 4; ++second) {
    decoder->hasInteraction();
    clock.advanceSeconds(1);
    EXPECT_TRUE(decoder->isInteracting());
    EXPECT_EQ(decoder->playerState(), PlayerState::Normal);
  }
  clock.advanceSeconds(1.9);
  EXPECT_TRUE(decoder->isInteracting());
  clock.advanceSeconds(0.2);
  EXPECT_FALSE(decoder->isInteracting());
  EXPECT_EQ(decoder->playerState(), PlayerState::Slow);
}

TEST_F(MovieDecoder3Test, TakesAdjustmentAndInteractionFromTheBandwidthProfile) {
  platform::UserDefaults::standard().setString(QuilmBWProf, "wifi:0.5:0.5:2:0.2:5:1|cell:1:1:3:0.3:6:1");
  auto decoder = std::make_shared<MovieDecoder3>();
  EXPECT_NEAR(decoder->adjustmentRate(), 0.2, 1e-6);
  EXPECT_NEAR(decoder->interactionMode(), 5.0, 1e-6);
}

}  // namespace
}  // namespace tandor
