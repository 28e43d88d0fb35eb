// The files people keep, made by the media library's encoders at test time, each played through
// the player screen (which picks the platform movie player or the media engine by the name):
// every one must start, play through and end.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/MPMoviePlayerController2.h"
#include "tests/media/PlayerFixture.h"

namespace tandor::playertest {
namespace {

class PlayableFilesTest : public PlayerFixture {};

// A red picture of 32 x 32 as cover art, attached to the sound.
const std::string kCoverArt =
    " -f lavfi -i color=c=red:s=32x32:d=0.1 -map 0 -map 1 -frames:v 1 -c:v mjpeg"
    " -disposition:v attached_pic";

TEST_F(PlayableFilesTest, EachStartsPlaysThroughAndEnds) {
  struct Case {
    const char* name;
    std::string arguments;
    double seconds;
    bool moviePlayer;
  } cases[] = {
      {"holiday clip (1).mp4",
       mediatest::colourSequence(mediatest::kColours, 0.5) + mediatest::tone(1.5, 48000) +
           " -map '[v]' -map 3:a -c:v libx264 -bf 0 -c:a aac",
       1.5, true},
      {"été à Zürich.mov",
       mediatest::colourSequence(mediatest::kColours, 0.5) + mediatest::tone(1.5, 44100) +
           " -map '[v]' -map 3:a -c:v libx264 -bf 0 -c:a aac",
       1.5, true},
      {"song with cover.m4a", mediatest::tone(1.5, 44100) + kCoverArt + " -c:a aac", 1.5, false},
      {"cover.flac", mediatest::tone(1.5, 44100) + kCoverArt + " -c:a flac", 1.5, false},
      {"still picture.mkv",
       mediatest::tone(1.5, 48000) + " -f lavfi -i color=c=blue:s=64x48:d=0.1 -map 0 -map 1 -frames:v 1"
                                     " -c:v libx264 -c:a aac",
       1.5, false},
      {"slideshow.mkv",
       mediatest::tone(3, 48000) + " -f lavfi -i color=c=green:s=64x48:r=1:d=3 -map 0 -map 1 -c:v libx264"
                                   " -c:a aac",
       3, false},
  };
  makeViewer();
  for (const auto& c : cases) {
    const fs::path path = file(c.name);
    ASSERT_TRUE(encode(c.arguments, path)) << c.name;
    viewer->playFile(path.string());
    QMControlProtocol* player = viewer->playerController();
    ASSERT_TRUE(player) << c.name;
    EXPECT_EQ(dynamic_cast<MPMoviePlayerController2*>(player) != nullptr, c.moviePlayer) << c.name;
    double furthest = 0;
    const auto start = platform::Clock::now();
    ASSERT_TRUE(runUntil([&] {
      furthest = std::max(furthest, player->currentPlaybackTime());
      return !player->isPlaying();
    })) << c.name;
    const double took = std::chrono::duration<double>(platform::Clock::now() - start).count();
    EXPECT_GT(furthest, c.seconds * 0.6) << c.name;
    // It ended with its sound, not before it.
    EXPECT_GT(took, c.seconds * 0.9) << c.name;
  }
}

}  // namespace
}  // namespace tandor::playertest
