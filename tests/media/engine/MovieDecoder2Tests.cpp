#include "media/engine/MovieDecoder2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "common/CommonUtils.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/engine/MediaFiles.h"
#include "tests/media/engine/RecordingDisplay.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestHttpServer.h"

namespace tandor {
namespace {

using mediatest::Rgb;
using platform::RunLoop;

using mediatest::RecordingDisplay;

class MovieDecoder2Test : public testing::Test {
 protected:
  void SetUp() override { RunLoop::main(); }
  void TearDown() override {
    // The test's stopped runs end here, before the program's exit: a run's end waits for the
    // graphics driver it began loading, and a driver still loading as the exit destroys the
    // statics it made while loading (made last, so destroyed first) never finishes loading.
    platform::FinishingDecoders::waitForAll();
  }

  std::shared_ptr<MovieDecoder2> engineFor(const std::filesystem::path& path) {
    auto engine = MovieDecoder2::create();
    engine->setFilePath(path.string());
    engine->setDelegate(display);
    display->engine = engine.get();
    return engine;
  }
  // Plays until the display hears of the end; answers whether it did in time.
  bool playToTheEnd(MovieDecoder2& engine) {
    const int before = display->finished;
    engine.play();
    return RunLoop::main().runUntil([&] { return display->finished > before; }, testsupport::kPatience);
  }
  std::filesystem::path file(const std::string& name) { return home.path() / name; }

  testsupport::TempHome home;
  std::shared_ptr<RecordingDisplay> display = std::make_shared<RecordingDisplay>();
};

TEST_F(MovieDecoder2Test, Mp4TimedTextAndLatin1SubtitleStreamsAreShown) {
  mediatest::writeText(file("utf8.srt"),
                       "1\n00:00:00,300 --> 00:00:02,000\nGr\xC3\xBC\xC3\x9F"
                       "e\n\n");
  mediatest::writeText(file("latin1.srt"),
                       "1\n00:00:00,300 --> 00:00:02,000\nGr\xFC\xDF"
                       "e\n\n");
  struct Case {
    const char* name;
    const char* subtitles;
    const char* codec;
  } cases[] = {{"timed text.3gp", "utf8.srt", "mov_text"}, {"latin1.mkv", "latin1.srt", "copy"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto movie = file(c.name);
    ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 1.0) + " -i '" +
                                      file(c.subtitles).string() + "' -map '[v]' -map 3 -c:v libx264 -c:s " + c.codec,
                                  movie));
    display = std::make_shared<RecordingDisplay>();
    display->drawing = false;
    auto engine = engineFor(movie);
    engine->setCurrentSubtitleStream(0);
    ASSERT_TRUE(playToTheEnd(*engine));
    EXPECT_EQ(engine->subtitleStreams(), (std::vector<std::string>{"No subtitles", "Subtitle stream 1"}));
    const auto& shown = display->subtitles;
    auto first = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return !s.lines.empty(); });
    ASSERT_NE(first, shown.end());
    EXPECT_EQ(first->lines, std::vector<std::string>{"Grüße"});
  }
}

TEST_F(MovieDecoder2Test, MatroskaPlaysPicturesWithSoundAndSubtitles) {
  mediatest::writeText(file("cues.srt"), "1\n00:00:00,300 --> 00:00:02,000\nfirst line\nsecond line\n\n");
  mediatest::writeText(file("cues.ass"),
                       "[Script Info]\nScriptType: v4.00+\n\n[V4+ Styles]\n"
                       "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
                       "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                       "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                       "Style: Default,Arial,20,&H00FFFFFF,&H00FFFFFF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,1,"
                       "0,2,10,10,10,1\n\n[Events]\n"
                       "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
                       "Dialogue: 0,0:00:00.30,0:00:02.00,Default,,0,0,0,,{\\i1}Hello{\\i0}, commas, kept\\Nbelow\n");
  const auto movie = file("colours.mkv");
  ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 1.0) + mediatest::tone(3.0, 48000) +
                                    " -i '" + file("cues.srt").string() + "' -i '" + file("cues.ass").string() +
                                    "' -map '[v]' -map 3:a -map 4 -map 5 -c:v libx264 -bf 0 -g 5 -c:a aac"
                                    " -c:s:0 srt -c:s:1 ass",
                                movie));
  struct Case {
    int subtitleStream;
    std::vector<std::string> firstLines;
  } cases[] = {{0, {"first line", "second line"}}, {1, {"Hello, commas, kept", "below"}}};
  for (const auto& c : cases) {
    display = std::make_shared<RecordingDisplay>();
    display->drawing = false;
    auto engine = engineFor(movie);
    engine->setCurrentSubtitleStream(c.subtitleStream);
    ASSERT_TRUE(playToTheEnd(*engine)) << c.subtitleStream;
    EXPECT_EQ(display->finished, 1);
    EXPECT_EQ(display->started, 1);
    EXPECT_NEAR(display->duration, 3.0, 0.15);
    EXPECT_GT(display->viewRequests, 20);
    EXPECT_EQ(engine->subtitleStreams(),
              (std::vector<std::string>{"No subtitles", "Subtitle stream 1", "Subtitle stream 2"}));
    EXPECT_EQ(engine->videoStreams(), std::vector<std::string>{"Video stream 1"});
    EXPECT_EQ(engine->audioStreams(), std::vector<std::string>{"Audio stream 1"});
    // The first lines come once their picture is shown, and go once it has passed their end.
    auto& shown = display->subtitles;
    auto first = std::find_if(shown.begin(), shown.end(), [](const auto& s) { return !s.lines.empty(); });
    ASSERT_NE(first, shown.end());
    EXPECT_EQ(first->lines, c.firstLines);
    EXPECT_GE(first->at, 0.2);
    auto cleared = std::find_if(first, shown.end(), [](const auto& s) { return s.lines.empty(); });
    ASSERT_NE(cleared, shown.end());
    EXPECT_GE(cleared->at, 1.9);
    EXPECT_FALSE(engine->isPlaying());
  }
}

TEST_F(MovieDecoder2Test, SoundOnlyFilesPlayToTheirEnd) {
  struct Case {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"tone.wav", mediatest::tone(0.6, 44100) + " -c:a pcm_s16le"},
      {"surround.mkv", mediatest::tone(0.6, 48000, "5.1") + " -c:a aac"},
      {"cover.mp3", mediatest::tone(0.6, 44100) + " -f lavfi -i color=c=red:s=32x32:d=0.1 -map 0 -map 1 "
                                                  "-c:a libmp3lame -c:v mjpeg -frames:v 1 -disposition:v attached_pic"},
  };
  for (const auto& c : cases) {
    display = std::make_shared<RecordingDisplay>();
    ASSERT_TRUE(mediatest::encode(c.arguments, file(c.name)));
    auto engine = engineFor(file(c.name));
    ASSERT_TRUE(playToTheEnd(*engine)) << c.name;
    EXPECT_EQ(display->finished, 1) << c.name;
    EXPECT_EQ(display->viewRequests, 0) << c.name;
    EXPECT_FALSE(engine->isPlaying()) << c.name;
  }
}

TEST_F(MovieDecoder2Test, InputsThatCannotPlayEndWithoutStartingAndCanBeTriedAgain) {
  ASSERT_TRUE(mediatest::encode(mediatest::tone(0.3, 48000) + " -c:a ac3", file("sound.ac3")));
  for (const auto& path : {file("missing.mkv"), file("sound.ac3")}) {
    display = std::make_shared<RecordingDisplay>();
    auto engine = engineFor(path);
    ASSERT_TRUE(playToTheEnd(*engine)) << path;
    EXPECT_EQ(display->started, 0);
    EXPECT_FALSE(engine->isPlaying());
    ASSERT_TRUE(playToTheEnd(*engine)) << path;
    EXPECT_EQ(display->finished, 2);
  }
}

// The three colours of a clip, each in its place from the first to the last: a busy machine may
// leave the display so late that a middle colour's few pictures are all passed over.
void expectTheColoursInOrder(const std::vector<int>& shown, const std::string& clip) {
  ASSERT_FALSE(shown.empty()) << clip;
  EXPECT_EQ(shown.front(), 0) << clip;
  EXPECT_EQ(shown.back(), 2) << clip;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end())) << clip;
}

TEST_F(MovieDecoder2Test, OtherPictureFormatsNamesAndSilencedSound) {
  struct Case {
    const char* name;
    std::string arguments;
  } cases[] = {
      {"444.mkv",
       mediatest::colourSequence(mediatest::kColours, 0.3, 64, 48, "yuv444p") + " -map '[v]' -c:v libx264 -bf 0 -g 3"},
      {"ünïcødé clip.mkv", mediatest::colourSequence(mediatest::kColours, 0.3) + " -map '[v]' -c:v libx264 -bf 0"},
      {"ac3 track.mkv", mediatest::colourSequence(mediatest::kColours, 0.3) + mediatest::tone(1, 48000) +
                            " -map '[v]' -map 3:a -c:v libx264 -bf 0 -c:a ac3"},
  };
  for (const auto& c : cases) {
    display = std::make_shared<RecordingDisplay>();
    ASSERT_TRUE(mediatest::encode(c.arguments, file(c.name)));
    auto engine = engineFor(file(c.name));
    ASSERT_TRUE(playToTheEnd(*engine)) << c.name;
    expectTheColoursInOrder(display->colours, c.name);
    EXPECT_EQ(display->finished, 1);
  }
}

TEST_F(MovieDecoder2Test, AnHttpsAddressPlaysOverTls) {
  // The server speaks only TLS: the address reaching it unchanged is what lets the file play.
  const auto movie = file("remote.mkv");
  ASSERT_TRUE(
      mediatest::encode(mediatest::colourSequence(mediatest::kColours, 0.3) + " -map '[v]' -c:v libx264 -bf 0", movie));
  const std::string content = mediatest::contentOf(movie);
  testsupport::TestHttpServer server(
      [&](const testsupport::TestHttpRequest& request) { return testsupport::contentAnswer(request, content); },
      "127.0.0.1", 0, testsupport::TestHttpServer::Security::SelfSignedTls);
  const std::string address = server.url("/remote.mkv");
  ASSERT_EQ(address.rfind("https://", 0), 0u);
  auto engine = MovieDecoder2::create();
  engine->setFilePath(address);
  engine->setDelegate(display);
  ASSERT_TRUE(playToTheEnd(*engine));
  EXPECT_EQ(display->started, 1);
  expectTheColoursInOrder(display->colours, address);
  EXPECT_FALSE(server.requests().empty());
}

TEST_F(MovieDecoder2Test, APictureSizeChangeMidwayGetsBuffersOfItsOwnSize) {
  // Two MPEG-TS streams one after the other: the second's pictures are twice as large.
  const auto movie = file("sizes.ts");
  for (int part = 0; part < 2; ++part) {
    const auto piece = file("part" + std::to_string(part) + ".ts");
    ASSERT_TRUE(mediatest::encode(" -f lavfi -i color=c=" + mediatest::hex(mediatest::kColours[part * 2]) +
                                      ":s=" + (part == 0 ? "64x48" : "128x96") +
                                      ":r=10:d=0.5 -c:v libx264 -bf 0 -pix_fmt yuv420p -output_ts_offset " +
                                      std::to_string(part * 0.5),
                                  piece));
    std::ifstream in(piece, std::ios::binary);
    std::ofstream(movie, part == 0 ? std::ios::binary : std::ios::binary | std::ios::app) << in.rdbuf();
  }
  auto engine = engineFor(movie);
  ASSERT_TRUE(playToTheEnd(*engine));
  EXPECT_EQ(display->colours, (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace tandor

namespace tandor {
namespace {

class MovieDecoder2ControlTest : public MovieDecoder2Test {
 protected:
  void SetUp() override {
    MovieDecoder2Test::SetUp();
    ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 1.0) + mediatest::tone(3, 48000) +
                                      " -map '[v]' -map 3:a -c:v libx264 -bf 0 -g 5 -c:a aac",
                                  movie));
  }
  bool playedPast(MovieDecoder2& engine, double seconds) {
    return RunLoop::main().runUntil([&] { return engine.currentPlaybackTime() > seconds; }, std::chrono::seconds(60));
  }
  std::filesystem::path movie = file("control.mkv");
};

TEST_F(MovieDecoder2ControlTest, SeekingFlushesAndPlaysOnFromTheNewPlace) {
  auto engine = engineFor(movie);
  engine->play();
  ASSERT_TRUE(playedPast(*engine, 0.2));
  engine->setCurrentPlaybackTime(2.0);
  ASSERT_TRUE(playedPast(*engine, 2.0));
  EXPECT_TRUE(RunLoop::main().runUntil([&] { return display->finished == 1; }, std::chrono::seconds(60)));
  EXPECT_EQ(display->colours.back(), 2);
}

TEST_F(MovieDecoder2ControlTest, PauseResumesWhereItStoppedAndStopStartsAgainAtZero) {
  auto engine = engineFor(movie);
  engine->play();
  ASSERT_TRUE(playedPast(*engine, 1.1));
  engine->pause();
  EXPECT_FALSE(engine->isPlaying());
  const double pausedAt = engine->currentPlaybackTime();
  EXPECT_GT(pausedAt, 1.0);
  engine->play();
  ASSERT_TRUE(RunLoop::main().runUntil([&] { return !display->colours.empty() && display->colours.back() >= 1; },
                                       testsupport::kPatience));
  EXPECT_GE(engine->currentPlaybackTime(), pausedAt - 0.3);
  engine->stop();
  display->colours.clear();
  engine->play();
  // The view first still shows the paused picture, then the first colour again.
  EXPECT_TRUE(RunLoop::main().runUntil(
      [&] { return std::find(display->colours.begin(), display->colours.end(), 0) != display->colours.end(); },
      testsupport::kPatience));
}

TEST_F(MovieDecoder2ControlTest, APlayAfterTheEndDecodesIntoTheBuffersOfTheRunBeforeAndTheEnginesEndFreesThem) {
  auto engine = engineFor(movie);
  ASSERT_TRUE(playToTheEnd(*engine));
  const auto first = engine->pictureBuffers().counts();
  display->colours.clear();
  ASSERT_TRUE(playToTheEnd(*engine));
  // Every colour in its turn again (after the last picture of the run before, still in view):
  // no picture came out in a buffer that another still held.
  ASSERT_GE(display->colours.size(), 3u);
  EXPECT_EQ(std::vector<int>(display->colours.end() - 3, display->colours.end()), (std::vector<int>{0, 1, 2}));
  const auto second = engine->pictureBuffers().counts();
  EXPECT_GT(second.taken, first.taken);
  // Fresh buffers only beyond the most out at once: none while the first run's were idle.
  EXPECT_EQ(second.allocated, second.mostOut);
  EXPECT_GT(platform::DecoderPictureBuffers::idleBytesInProcess(), 0u);
  // The view still holds the last picture; the idle ones go with the engine, whose last hold
  // ends on the main thread.
  engine.reset();
  platform::FinishingDecoders::waitForAll();
  EXPECT_TRUE(RunLoop::main().runUntil([] { return platform::DecoderPictureBuffers::idleBytesInProcess() == 0; },
                                       testsupport::kPatience));
}

TEST_F(MovieDecoder2ControlTest, StopEndsPromptlyAtAnyPointManyTimesOver) {
  // Without drawing: setting up the view can hold the main thread for seconds on a loaded
  // machine, after which every picture is late and shown at once, to the end of the clip.
  display->drawing = false;
  auto engine = engineFor(movie);
  for (int round = 0; round < 8; ++round) {
    engine->play();
    // Stopped at once, while the workers fill their pools, and after a seek at varied points.
    if (round % 2 == 1)
      RunLoop::main().runUntil([&] { return engine->currentPlaybackTime() > 0; },
                               std::chrono::milliseconds(100 * round));
    if (round % 3 == 2) engine->setCurrentPlaybackTime(1.5);
    engine->stop();
    EXPECT_FALSE(engine->isPlaying());
  }
  EXPECT_EQ(display->finished, 0);
  // Every stopped run ended: a run starts only once the one before it has, and this one opens.
  const int opened = display->started;
  engine->play();
  EXPECT_TRUE(runUntil([&] { return display->started > opened; }));
  engine->stop();
}

}  // namespace
}  // namespace tandor

namespace tandor {
namespace {

TEST_F(MovieDecoder2Test, StopReturnsPromptlyWhenTheNetworkStalls) {
  const auto movie = file("stalling.ts");
  ASSERT_TRUE(mediatest::encode(mediatest::colourSequence(mediatest::kColours, 1.0) + mediatest::tone(3, 48000) +
                                    " -map '[v]' -map 3:a -c:v libx264 -bf 0 -c:a aac",
                                movie));
  const std::string content = mediatest::contentOf(movie);
  // Stalls at the opening (nothing is ever answered), and in the middle (half the file comes,
  // the connection closes, and the request for the rest is never answered).
  for (bool midway : {false, true}) {
    testsupport::TestHttpServer server([&](const testsupport::TestHttpRequest& request) {
      testsupport::TestHttpResponse answer = testsupport::contentAnswer(request, content);
      const auto range = request.header("Range");
      const bool fromStart = !range || *range == "bytes=0-";
      if (midway && fromStart) {
        answer.cutAfterBodyBytes = content.size() / 2;
      } else {
        answer.withhold = true;
      }
      return answer;
    });
    display = std::make_shared<RecordingDisplay>();
    display->drawing = false;
    auto engine = MovieDecoder2::create();
    engine->setFilePath(server.url("/stalling.ts"));
    engine->setDelegate(display);
    engine->play();
    // The stall is under way once a request went unanswered.
    ASSERT_TRUE(RunLoop::main().runUntil(
        [&] {
          const auto requests = server.requests();
          return !requests.empty() && (!midway || requests.size() >= 2);
        },
        std::chrono::seconds(60)))
        << midway;
    const auto before = std::chrono::steady_clock::now();
    engine->stop();
    // The stalled read is broken off rather than waited for (the stall never ends); the bound
    // leaves room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10)) << midway;
    EXPECT_FALSE(engine->isPlaying());
    RunLoop::main().poll();
    EXPECT_EQ(display->finished, 0) << midway;
  }
}

}  // namespace
}  // namespace tandor
