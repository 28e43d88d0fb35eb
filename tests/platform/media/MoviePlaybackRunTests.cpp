// The platform player's run converts each picture to the size it takes where it is shown, on a
// thread of its own, and still hands every picture on in order.
#include "platform/media/MoviePlaybackRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/ClockSteps.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace platform {
namespace {

class MoviePlaybackRunTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempHome();
    // Ten pictures of 320x240, without sound, so that none waits for the sound's start.
    const std::string command =
        "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
        "'testsrc=s=320x240:r=10:d=1' -c:v libx264 -bf 0 -g 5 '" +
        clip().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::filesystem::path clip() { return folder_->path() / "clip.mkv"; }
  static inline testsupport::TempHome* folder_ = nullptr;
};

TEST_F(MoviePlaybackRunTest, PicturesAreConvertedToTheSizeTheyAreShownAt) {
  struct Case {
    const char* name;
    Size area;
    ViewContentMode mode;
    int width, height;
  } cases[] = {
      {"no area: the picture's own size", {0, 0}, ViewContentMode::ScaleAspectFit, 320, 240},
      {"fitted into a square", {160, 160}, ViewContentMode::ScaleAspectFit, 160, 120},
      {"filling a square", {160, 160}, ViewContentMode::ScaleAspectFill, 213, 160},
      {"stretched", {100, 50}, ViewContentMode::ScaleToFill, 100, 50},
      {"centred at its own size", {100, 50}, ViewContentMode::Center, 320, 240},
      {"fitted into a larger area", {1280, 1280}, ViewContentMode::ScaleAspectFit, 1280, 960},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MoviePlaybackRun run(clip().string(), 0, {});
    run.start();
    run.setShownArea(c.area, c.mode);
    // More pictures than the run keeps ahead: the last ones are converted after the area was
    // set, whenever the first ones were.
    int pictures = 0;
    ScreenImage last;
    auto takeAll = [&] {
      if (auto picture = run.takePictureDueAt(1e9)) {
        ++pictures;
        last = std::move(picture->picture);
      }
      return run.finished();
    };
    ASSERT_TRUE(testsupport::waitUntil(takeAll, testsupport::kPatience, std::chrono::milliseconds(2)));
    EXPECT_GT(pictures, 0);
    EXPECT_EQ(last.width, c.width);
    EXPECT_EQ(last.height, c.height);
    EXPECT_FALSE(last.isEmpty());
  }
}

TEST_F(MoviePlaybackRunTest, PicturesComeInTheirOrderAndEachAtItsTime) {
  MoviePlaybackRun run(clip().string(), 0, {});
  run.start();
  run.setShownArea({80, 60}, ViewContentMode::ScaleAspectFit);
  // Asked between one picture's time and the next's, each time once, every picture comes.
  int taken = 0;
  auto takeInTurn = [&] {
    while (auto picture = run.takePictureDueAt(taken * 0.1 + 0.05)) {
      EXPECT_NEAR(picture->time, taken * 0.1, 1e-3);
      ++taken;
      EXPECT_EQ(picture->picture.width, 80);
      if (taken == 10) return true;
    }
    return false;
  };
  testsupport::waitUntil(takeInTurn, testsupport::kPatience, std::chrono::milliseconds(2));
  EXPECT_EQ(taken, 10);
  EXPECT_FALSE(run.takePictureDueAt(0.95));
}

TEST_F(MoviePlaybackRunTest, TheFirstPictureIsShownHoweverLateTheDisplayLooksAndLaterOnesArePassedOver) {
  MoviePlaybackRun run(clip().string(), 0, {});
  run.start();
  // The display looks first when the pictures up to 0.5 s are due (the run holds them all by
  // then), and again at 0.75 s.
  ASSERT_TRUE(testsupport::waitUntil([&] { return run.position().has_value(); }));
  testsupport::letThreadsCatchUp();
  auto first = run.takePictureDueAt(0.55);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->time, 0.0);
  std::optional<MoviePlaybackRun::TimedPicture> late;
  ASSERT_TRUE(testsupport::waitUntil([&] { return (late = run.takePictureDueAt(0.75)).has_value(); }));
  EXPECT_NEAR(late->time, 0.7, 1e-3);
}

}  // namespace
}  // namespace platform
