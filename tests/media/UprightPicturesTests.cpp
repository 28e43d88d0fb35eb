// Phone recordings (turned by their display matrix) and movies of non-square samples, played
// through the player screen by both players: the picture is shown upright and in proportion.
#include <gtest/gtest.h>

#include "media/MPMoviePlayerController2.h"
#include "platform/media/MoviePlayerView.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/PlayerFixture.h"

namespace tandor::playertest {
namespace {

using mediatest::Corner;

class UprightPicturesTest : public PlayerFixture {};

TEST_F(UprightPicturesTest, BothPlayersShowTurnedAndWideSampledMoviesUprightInProportion) {
  struct Case {
    const char* name;  // ".mp4" and ".mov" play in the platform player, the others in the engine
    int rotate;        // the display matrix's turn, as the encoder notes it
    std::string filters;
    double aspect;  // shown width / height
    Corner corner;  // where the red top-left corner of the recorded picture is seen
  };
  const std::vector<Case> cases = {
      {"phone 90.3gp", 90, "", 120.0 / 160, Corner::BottomLeft},
      {"phone 180.3gp", 180, "", 160.0 / 120, Corner::BottomRight},
      {"phone 270.3gp", 270, "", 120.0 / 160, Corner::TopRight},
      {"wide samples.mkv", 0, ",setsar=16/11", 160.0 * 16 / 11 / 120, Corner::TopLeft},
      {"phone 90.mp4", 90, "", 120.0 / 160, Corner::BottomLeft},
      {"phone 180.mov", 180, "", 160.0 / 120, Corner::BottomRight},
      {"phone 270.mp4", 270, "", 120.0 / 160, Corner::TopRight},
      {"wide samples.mp4", 0, ",setsar=16/11", 160.0 * 16 / 11 / 120, Corner::TopLeft},
  };
  makeViewer();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = file(c.name);
    const std::string arguments =
        mediatest::cornerMarked(160, 120, 30, c.filters) + " -map '[v]' -c:v libx264 -preset ultrafast";
    ASSERT_TRUE(c.rotate != 0 ? mediatest::encodeTurned(arguments, c.rotate, path) : encode(arguments, path));
    viewer->playFile(path.string());
    ASSERT_TRUE(viewer->playerController());
    platform::RGBAImage shown;
    platform::Rect frame;
    if (auto* player = dynamic_cast<MPMoviePlayerController2*>(viewer->playerController())) {
      auto* view = dynamic_cast<platform::MoviePlayerView*>(player->view().get());
      ASSERT_TRUE(view);
      // The picture is converted to the size it takes in the view, so its own size is what is seen.
      ASSERT_TRUE(testsupport::runUntil([&] { return !view->picture().isEmpty(); }));
      shown = view->picture().toRGBA();
      frame = platform::Rect(0, 0, shown.width, shown.height);
    } else {
      ASSERT_TRUE(testsupport::runUntil([&] {
        auto view = viewer->yuvrgbGLView();
        if (!view) return false;
        shown = view->lastPictureRGBA();
        return !shown.isEmpty();
      }));
      frame = viewer->yuvrgbGLView()->frame();
    }
    EXPECT_NEAR(frame.width() / frame.height(), c.aspect, c.aspect * 0.03);
    EXPECT_EQ(mediatest::redCorner(shown), c.corner);
    viewer->playerController()->stop();
  }
}

}  // namespace
}  // namespace tandor::playertest
