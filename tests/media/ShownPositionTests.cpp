// The position both players report, against the picture on the screen: counting pictures (each
// tells its own time by its grey) played through the player screen, paused, sought while paused
// and while playing, and resumed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "media/MPMoviePlayerController2.h"
#include "platform/media/MoviePlayerView.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/PlayerFixture.h"
#include "tests/media/engine/Interleavings.h"

namespace tandor::playertest {
namespace {

// A picture's time against the position: shown from its time until the next picture's.
constexpr double kMargin = 0.04;

class ShownPositionTest : public PlayerFixture {
 protected:
  // The number of the counting picture on the screen; nullopt before the first.
  std::optional<int> shownPicture() {
    platform::RGBAImage image;
    if (auto* player = dynamic_cast<MPMoviePlayerController2*>(viewer->playerController())) {
      image = static_cast<platform::MoviePlayerView&>(*player->view()).picture().toRGBA();
    } else if (auto view = viewer->yuvrgbGLView()) {
      image = view->lastPictureRGBA();
    }
    if (image.isEmpty()) return std::nullopt;
    const std::uint8_t* p = image.pixels.data() + ((image.height / 2) * image.width + image.width / 2) * 4;
    return mediatest::pictureNumberOfGrey(p[1]);
  }
  // Whether the picture on screen is the one due at the position reported.
  ::testing::AssertionResult showsThePosition(const char* when) {
    const auto picture = shownPicture();
    const double position = viewer->playerController()->currentPlaybackTime();
    if (!picture) return ::testing::AssertionFailure() << when << ": no picture";
    const double from = *picture / mediatest::kPicturesPerSecond;
    const double to = (*picture + 1) / mediatest::kPicturesPerSecond;
    if (position >= from - kMargin && position < to + kMargin) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << when << ": position " << position << " with picture " << *picture
                                         << " shown (from " << from << " s)";
  }
  // Runs until the picture on screen is `number`.
  bool untilShown(int number) {
    return testsupport::runUntil([&] { return shownPicture() == number; });
  }
  // Runs until the player is found playing with `reached` true, for a pause or a seek made while
  // it plays. A starved machine's player keeps with its sound by passing over late pictures, and
  // may play to the end before the test looks (a pause or a seek then finds it stopped): it plays
  // again from `from` then. The look and what the caller does next come in one turn of the run
  // loop, where the player's end cannot come between them.
  static bool untilPlaying(QMControlProtocol& player, double from, const std::function<bool()>& reached) {
    return testsupport::runUntil([&] {
      if (!player.isPlaying()) {
        player.setCurrentPlaybackTime(from);
        player.play();
      }
      return player.isPlaying() && reached();
    });
  }
};

TEST_F(ShownPositionTest, BothPlayersReportThePictureOnTheScreenPausedSoughtAndResumed) {
  makeViewer();
  for (const char* name : {"counting.mkv", "counting.mp4"}) {
    SCOPED_TRACE(name);
    const fs::path path = file(name);
    // Key pictures 4 s apart: every seek decodes from the first picture. Lossless sound, which
    // starts at 0 with the pictures (an encoder's priming would move the pictures' times).
    ASSERT_TRUE(encode("-f lavfi -i 'color=c=black:s=64x48:r=10:d=4,format=yuv420p,geq=lum=16+N*5:cb=128:cr=128'" +
                           mediatest::tone(4, 48000) + " -map 0:v -map 1:a -c:v libx264 -g 40 -bf 2 -c:a alac",
                       path));
    viewer->playFile(path.string());
    QMControlProtocol& player = *viewer->playerController();
    // Past 1.0 s with a picture shown: before its first picture a player reports the sound's
    // position, and a starved machine's sound may be past 1.0 s by then.
    ASSERT_TRUE(untilPlaying(player, 0, [&] { return shownPicture() && player.currentPlaybackTime() > 1.0; }));
    player.pause();
    EXPECT_TRUE(showsThePosition("paused"));

    player.setCurrentPlaybackTime(2.32);
    ASSERT_TRUE(untilShown(23)) << "sought while paused: " << shownPicture().value_or(-1);
    EXPECT_TRUE(showsThePosition("sought while paused"));

    player.play();
    ASSERT_TRUE(testsupport::runUntil([&] { return shownPicture() > 24; }));
    EXPECT_TRUE(showsThePosition("resumed"));

    // Sought while it plays past 2.4 s.
    ASSERT_TRUE(untilPlaying(player, 2.32, [&] { return shownPicture() > 24; }));
    player.setCurrentPlaybackTime(1.06);
    // A picture of the new place (from 1.0 s on). On a starved machine the player may pass over
    // its first pictures: its decoder skips work once behind.
    ASSERT_TRUE(testsupport::runUntil([&] {
      const auto shown = shownPicture();
      return shown >= 10 && shown < 20;
    })) << "sought while playing: "
        << shownPicture().value_or(-1);
    EXPECT_TRUE(showsThePosition("sought while playing"));
    player.stop();
  }
}

TEST_F(ShownPositionTest, AtTheEndBothPlayersKeepTheLastPicturesTime) {
  makeViewer();
  for (const char* name : {"short.mkv", "short.mp4"}) {
    SCOPED_TRACE(name);
    const fs::path path = file(name);
    ASSERT_TRUE(encode("-f lavfi -i 'color=c=black:s=64x48:r=10:d=2.5,format=yuv420p,geq=lum=16+N*5:cb=128:cr=128'" +
                           mediatest::tone(2.5, 48000) + " -map 0:v -map 1:a -c:v libx264 -c:a alac",
                       path));
    viewer->playFile(path.string());
    QMControlProtocol& player = *viewer->playerController();
    ASSERT_TRUE(testsupport::runUntil([&] { return !player.isPlaying(); }));
    EXPECT_EQ(shownPicture(), 24);
    EXPECT_TRUE(showsThePosition("ended"));
    // The screen's own look at the position a second later shows it too.
    viewer->updatePlaybackProgress();
    EXPECT_TRUE(viewer->timeLabel()->text().starts_with("00:00:02")) << viewer->timeLabel()->text();
  }
}

}  // namespace
}  // namespace tandor::playertest
