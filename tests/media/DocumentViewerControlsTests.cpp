/*
 * Checks the document viewer's controls through taps and direct calls, and what the viewer, its
 * player and its panels show afterwards. Most tests follow one path: makeViewer sets up the
 * screen, playFile starts a movie, and runUntil waits for what comes later, such as the movie's
 * length or its first picture. A check without runUntil expects its effect at once. The suffix
 * picks the player, .mkv for the decoding engine and .mp4 for the platform player, so the names
 * given to movie() matter. The slider's speed table is tested alone, without a viewer.
 */
#include <gtest/gtest.h>

#include "media/MPMoviePlayerController2.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrubbingSlider.h"
#include "platform/ui/Touch.h"
#include "session/decoding/YUVRGBGLView.h"
#include "tests/media/PlayerFixture.h"
#include "tests/support/TapAt.h"

namespace tandor::playertest {
namespace {

using Names = std::vector<std::string>;

class DocumentViewerControlsTest : public PlayerFixture {};

TEST_F(DocumentViewerControlsTest, DraggingTheSliderSeeksOnRelease) {
  makeViewer();
  viewer->playFile(movie("seek.mkv", 6).string());
  // The slider gets its range from the movie's length, which is known only some time after
  // playFile returns. Sliding to 4 has a meaning only once the range reaches about 6.
  ASSERT_TRUE(runUntil([&] { return viewer->progressSlider()->maximumValue() > 5; }));
  platform::ScrubbingSlider* slider = viewer->progressSlider();
  slider->sendActionsForControlEvents(platform::ControlEventTouchDown);
  EXPECT_TRUE(viewer->sliderUpdating());
  slider->slideTo(4);
  EXPECT_EQ(viewer->timeLabel()->text(), "00:00:04 / 00:00:06");
  // Called by hand in the middle of the drag, where the timer could strike too: it must not pull
  // the slider back to the playing position.
  viewer->updatePlaybackProgress();
  EXPECT_EQ(slider->value(), 4) << "the timer leaves a dragged slider alone";
  slider->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  EXPECT_FALSE(viewer->sliderUpdating());
  // The player is asked for its position only after the release, since dragging alone changes just
  // the slider and the label.
  ASSERT_TRUE(runUntil([&] { return engine()->currentPlaybackTime() >= 4; }));
}

TEST_F(DocumentViewerControlsTest, ATapOnTheBarSeeksToWhereItLandedAndATapOnTheThumbDoesNot) {
  makeViewer();
  viewer->playFile(movie("tapseek.mkv", 6).string());
  ASSERT_TRUE(runUntil([&] { return viewer->progressSlider()->maximumValue() > 5; }));
  platform::ScrubbingSlider* slider = viewer->progressSlider();
  ASSERT_TRUE(bringPanels());
  // Puts the thumb at the left end, so that the tap further along lands on the bare track.
  slider->setValue(0);
  // The thumb's centre travels from half a thumb inside the left edge to half a thumb inside the
  // right one, so the track is one thumb shorter than the slider. A slider 200 wide and 40 high
  // has a thumb of 24 and a track of 176, and two thirds along lies at 12 + 117.3 = 129.3.
  const double thumb = std::min(slider->bounds().height(), 24.0);
  const double track = slider->bounds().width() - thumb;
  // Two thirds along the track: the thumb jumps there and the player seeks when the touch lifts.
  ASSERT_TRUE(testsupport::tapOn(*slider, platform::Point{thumb / 2 + track * 2 / 3, slider->bounds().midY()}));
  EXPECT_NEAR(slider->value(), slider->maximumValue() * 2 / 3, 0.1);
  EXPECT_FALSE(viewer->sliderUpdating());
  // Two thirds of six seconds is about 4; the lower bound leaves room for a seek that lands a
  // little early.
  ASSERT_TRUE(runUntil([&] { return engine()->currentPlaybackTime() >= 3.5; }));
  // On the thumb itself a tap moves nothing: the thumb is for dragging.
  float before = slider->value();
  // The tap lands 3 points right of the thumb's centre on purpose. At the exact centre a jump to
  // the tapped place would leave the value as it was, and the test could not tell it from no jump.
  ASSERT_TRUE(testsupport::tapOn(
      *slider, platform::Point{thumb / 2 + track * before / slider->maximumValue() + 3, slider->bounds().midY()}));
  EXPECT_EQ(slider->value(), before);
}

TEST_F(DocumentViewerControlsTest, ThePlayButtonFollowsThePlatformPlayersState) {
  makeViewer();
  viewer->playFile(movie("state.mp4", 4).string());
  // Makes sure the platform player has the movie; with the decoding engine the test would pass or
  // fail for another player.
  ASSERT_TRUE(dynamic_cast<MPMoviePlayerController2*>(viewer->playerController()));
  auto shown = [&] { return viewer->playButton()->imageForState(platform::ControlStateNormal)->name(); };
  ASSERT_TRUE(runUntil([&] { return viewer->isPlaying() && shown() == "video_pause_24.png"; }));
  // The pause goes to the player and not through the button, so the picture on the button can
  // change only by following the player's state.
  viewer->playerController()->pause();
  ASSERT_TRUE(runUntil([&] { return shown() == "video_play_24.png"; }));
}

TEST_F(DocumentViewerControlsTest, OnThePhoneEachShownControlIsOnTheScreenAndActsWhereItIsDrawn) {
  makeViewer(false);
  viewer->playFile(movie("tap.mkv", 4).string());
  ASSERT_TRUE(runUntil([&] { return viewer->progressSlider()->maximumValue() > 3; }));
  ASSERT_TRUE(bringPanels());
  // The element type is spelled out because buttons and sliders are different classes and share
  // only their View base.
  for (platform::View* control : std::initializer_list<platform::View*>{
           viewer->dismissButton(), viewer->addToPlaylistButton(), viewer->previousButton(), viewer->nextButton(),
           viewer->randomButton(), viewer->repeatButton(), viewer->playButton(), viewer->progressSlider(),
           viewer->audioButton(), viewer->videoButton(), viewer->subtitleButton(), viewer->fullscreenButton(),
           viewer->contrastButton(), viewer->colorSlider(), viewer->gammaSlider()}) {
    if (!control->isHidden()) {
      EXPECT_TRUE(testsupport::reachable(*control));
    }
  }

  // The effect is read straight after the tap, so each control has to act before tapOn returns.
  struct Case {
    const char* name;
    platform::View* control;
    std::function<bool()> effect;
  };
  // Moves the slider away from 1, so that finding it at 1 after the "picture" tap shows that the
  // button reset it.
  viewer->colorSlider()->setValue(0.7f);
  // "done" stands last because it dismisses the viewer whose controls the other cases tap.
  const std::vector<Case> cases = {
      {"fit", viewer->fullscreenButton(), [&] { return viewer->viewMode() == 1; }},
      {"picture", viewer->contrastButton(), [&] { return viewer->colorSlider()->value() == 1.0f; }},
      {"add to playlist", viewer->addToPlaylistButton(),
       [&] { return delegate.addedFrom == viewer->addToPlaylistButton(); }},
      {"done", viewer->dismissButton(), [&] { return delegate.dismissed == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.control->isHidden()) continue;  // the picture controls are left out on a slow device
    ASSERT_TRUE(testsupport::tapOn(*c.control));
    EXPECT_TRUE(c.effect());
  }
}

TEST(ScrubbingSliderTest, TheSpeedDropsWithTheDistanceFromTheTrack) {
  platform::ScrubbingSlider slider(platform::Rect(0, 0, 200, 40));
  for (auto [distance, speed] :
       std::vector<std::pair<double, float>>{{0, 1}, {-49, 1}, {60, 0.5f}, {-120, 0.25f}, {500, 0.1f}}) {
    // The sign of the distance does not count, so above and below the track behave alike. A speed
    // holds until the next step is reached: 49 away is still full speed, 60 away is half.
    EXPECT_EQ(slider.scrubbingSpeedAtDistance(distance), speed) << distance;
  }
  // Refused because the steps begin at 10, which leaves no speed for a touch on the track itself.
  // The next set is refused for having two speeds but one distance.
  EXPECT_FALSE(slider.setScrubbingSpeeds({1, 0.5f}, {10, 20}));
  EXPECT_FALSE(slider.setScrubbingSpeeds({1, 0.5f}, {0}));
  EXPECT_TRUE(slider.setScrubbingSpeeds({1, 0.2f}, {0, 30}));
  // 31 is just past the second step at 30, so the new table's 0.2 applies.
  EXPECT_EQ(slider.scrubbingSpeedAtDistance(31), 0.2f);
}

TEST_F(DocumentViewerControlsTest, StreamPickersOnBothIdioms) {
  for (bool pad : {true, false}) {
    SCOPED_TRACE(pad ? "tablet" : "phone");
    makeViewer(pad);
    fs::path path = file(pad ? "pad.mkv" : "phone.mkv");
    // Input 0 is the picture and inputs 1 and 2 are the tones, giving one video and two audio
    // streams. That makes a choice of sound but none of picture, hence one button shown and the
    // other hidden.
    encode(mediatest::colourSequence({mediatest::kColours[0]}, 3, 64, 48) + mediatest::tone(3, 48000) +
               mediatest::tone(3, 44100) + " -map '[v]' -map 1:a -map 2:a -c:v libx264",
           path);
    viewer->playFile(path.string());
    ASSERT_TRUE(runUntil([&] { return !viewer->audioButton()->isHidden(); }));
    EXPECT_TRUE(viewer->videoButton()->isHidden());

    // Called directly, as the hidden button cannot be tapped; the picker still lists the single
    // stream.
    viewer->videoPressed(*viewer->videoButton());
    EXPECT_EQ(viewer->selectingStream(), DocumentViewer::kPickingVideo);
    EXPECT_EQ(viewer->simpleSelector()->items(), Names{"Video stream 1"});
    viewer->audioPressed(*viewer->audioButton());
    // Fetched after audioPressed, because the selector now has to list the audio streams in place
    // of the video one.
    auto selector = viewer->simpleSelector();
    EXPECT_EQ(selector->items(), (Names{"Audio stream 1", "Audio stream 2"}));
    EXPECT_EQ(selector->contentSizeForViewInPopover(), SimpleSelector::kSize);
    auto cell = selector->tableViewCellForRowAtIndexPath(*selector->theTable(), platform::IndexPath::forRow(0));
    EXPECT_EQ(cell->accessoryType(), platform::TableViewCellAccessoryType::Checkmark);
    if (pad) {
      ASSERT_TRUE(viewer->audiovideoController());
      EXPECT_TRUE(viewer->audiovideoController()->isPopoverVisible());
      EXPECT_EQ(viewer->audiovideoController()->anchorView(), viewer->playbackControls());
    } else {
      EXPECT_FALSE(viewer->audiovideoController());
      EXPECT_EQ(viewer->presentedViewController(), selector.get());
    }
    // Audio rows match stream numbers directly, with no row for "none": row 1, "Audio stream 2",
    // is stream 1.
    selector->tableViewDidSelectRowAtIndexPath(*selector->theTable(), platform::IndexPath::forRow(1));
    EXPECT_EQ(viewer->currentAudioStream(), 1);
    EXPECT_EQ(engine()->currentAudioStream(), 1);
    EXPECT_FALSE(viewer->yuvrgbGLView());
    if (pad) {
      EXPECT_FALSE(viewer->audiovideoController()->isPopoverVisible());
    } else {
      EXPECT_EQ(viewer->presentedViewController(), nullptr);
    }
    // Ends this round's playback before the next round makes another viewer.
    viewer->playerController()->stop();
  }
}

TEST_F(DocumentViewerControlsTest, TheViewModeTogglesAndDropsThePicture) {
  makeViewer();
  viewer->playFile(movie("mode.mkv", 4).string());
  ASSERT_TRUE(runUntil([&] { return viewer->yuvrgbGLView() != nullptr; }));
  // Copied now, since the press below drops the view it comes from.
  platform::Rect fitted = viewer->yuvrgbGLView()->frame();
  viewer->fullscreenPressed();
  EXPECT_EQ(viewer->viewMode(), 1);
  // The old view goes at once, while its successor comes later, so the test waits before it
  // measures again.
  EXPECT_FALSE(viewer->yuvrgbGLView());
  ASSERT_TRUE(runUntil([&] { return viewer->yuvrgbGLView() != nullptr; }));
  EXPECT_GT(viewer->yuvrgbGLView()->frame().height(), fitted.height()) << "fill covers the screen";
  viewer->fullscreenPressed();
  EXPECT_EQ(viewer->viewMode(), 0);
}

TEST_F(DocumentViewerControlsTest, AnExternalScreenTakesThePlatformPlayersPictureAndGivesItBack) {
  makeViewer();
  viewer->playFile(movie("big.mp4", 4).string());
  auto* player = dynamic_cast<MPMoviePlayerController2*>(viewer->playerController());
  ASSERT_TRUE(player);
  // The same view is followed through the whole test: it moves to the other window and back and is
  // not made anew.
  platform::View* view = viewer->playerView();
  auto external = platform::Screen::connectExternal({1280, 720});
  ASSERT_TRUE(viewer->secondWindow());
  EXPECT_EQ(view->superview(), viewer->secondWindow());
  EXPECT_EQ(view->frame(), platform::Rect(0, 0, 1280, 720));
  viewer->fullscreenPressed();
  // The platform player keeps its view when the mode changes and scales the picture differently,
  // unlike the engine, whose view is dropped.
  EXPECT_EQ(player->player()->scalingMode(), platform::MovieScalingMode::AspectFill);

  platform::Screen::disconnectExternal(external);
  EXPECT_FALSE(viewer->secondWindow());
  EXPECT_EQ(view->superview(), viewer->view().get());
  EXPECT_EQ(view->frame(), platform::Rect(0, 0, viewer->view()->bounds().width(), viewer->view()->bounds().height()));
}

TEST_F(DocumentViewerControlsTest, PlaylistButtonsFollowThePlaylistAndItsModes) {
  makeViewer();
  EXPECT_TRUE(viewer->nextButton()->isHidden());
  EXPECT_TRUE(viewer->randomButton()->isHidden());
  auto list = PlaylistProvider::createPlaylist(file("list").string());
  // Neither file exists, which is enough here: the buttons depend on the entries and the position.
  // The test never waits, so the position is still 0 when they are checked.
  list->addItemAtIndex("gone.mp3", 0);
  list->addItemAtIndex("gone2.mp3", 1);
  viewer->playPlayList(list);
  EXPECT_FALSE(viewer->nextButton()->isHidden());
  EXPECT_TRUE(viewer->previousButton()->isHidden());
  EXPECT_FALSE(viewer->repeatButton()->isHidden());
  viewer->repeatSelected();
  EXPECT_TRUE(list->repeatMode());
  EXPECT_EQ(viewer->repeatButton()->titleColorForState(platform::ControlStateNormal), platform::Color::white());
  EXPECT_NE(viewer->randomButton()->titleColorForState(platform::ControlStateNormal), platform::Color::white());
  // Repeating wraps around, so even the first entry now has a previous one.
  EXPECT_FALSE(viewer->previousButton()->isHidden());

  viewer->toggleControls();
  EXPECT_TRUE(viewer->playlistControl()->isHidden());
  EXPECT_TRUE(viewer->playbackControls()->isHidden());
  viewer->enterForeground();
  EXPECT_FALSE(viewer->playlistControl()->isHidden());
}

// Over a playing picture the panels fade once untouched for a while, in both players; a touch
// on the picture takes them away or brings them back, and a paused title stays hidden.
TEST_F(DocumentViewerControlsTest, PanelsFadeOverAPlayingPictureAndATouchTogglesThem) {
  for (const char* name : {"toggle.mkv", "toggle.mp4"}) {
    SCOPED_TRACE(name);
    makeViewer();
    // A minute long, so that the movie does not end while the test waits twice for the panels to
    // fade.
    viewer->playFile(movie(name, 60).string());
    ASSERT_TRUE(runUntil([&] { return viewer->isPlaying() && viewer->progressSlider()->value() > 0; }));
    // Untouched, they fade by themselves, and a touch where the play button was is the picture's.
    ASSERT_TRUE(runUntil([&] { return viewer->playbackControls()->alpha() == 0; }));
    // Faded panels have alpha 0 and are not marked hidden, whereas a touch on the picture hides
    // them. The checks below therefore look at alpha in one case and at isHidden in the other.
    EXPECT_EQ(viewer->playlistControl()->alpha(), 0);
    EXPECT_FALSE(testsupport::reachable(*viewer->playButton()));
    // Sent to the whole view at the place where the button was drawn. Had the invisible button
    // taken the touch, the movie would have paused, which the next check rules out.
    ASSERT_TRUE(testsupport::tapOn(*viewer->view(), testsupport::drawnPoint(*viewer->playButton())));
    EXPECT_TRUE(viewer->isPlaying());
    EXPECT_EQ(viewer->playlistControl()->alpha(), 1);
    EXPECT_TRUE(testsupport::reachable(*viewer->playButton()));
    // A touch takes them away, the next brings them back, each at once.
    ASSERT_TRUE(testsupport::tapOn(*viewer->view(), pictureSpot()));
    EXPECT_TRUE(viewer->playlistControl()->isHidden());
    EXPECT_FALSE(testsupport::reachable(*viewer->playButton()));
    ASSERT_TRUE(bringPanels());
    EXPECT_FALSE(viewer->movieFilePlayLabel()->isHidden());

    // Paused, the title (which reads "Playing") stays hidden as the panels go and come back.
    ASSERT_TRUE(testsupport::tapOn(*viewer->playButton()));
    // The rest of the paused part means nothing if the tap did not pause, so the test stops here
    // in that case.
    ASSERT_FALSE(viewer->isPlaying());
    EXPECT_TRUE(viewer->movieFilePlayLabel()->isHidden());
    ASSERT_TRUE(testsupport::tapOn(*viewer->view(), pictureSpot()));
    EXPECT_TRUE(viewer->playlistControl()->isHidden());
    ASSERT_TRUE(testsupport::tapOn(*viewer->view(), pictureSpot()));
    EXPECT_FALSE(viewer->playlistControl()->isHidden());
    EXPECT_TRUE(viewer->movieFilePlayLabel()->isHidden());
    // Playing again, it is back.
    ASSERT_TRUE(testsupport::tapOn(*viewer->playButton()));
    EXPECT_FALSE(viewer->movieFilePlayLabel()->isHidden());
    EXPECT_EQ(viewer->movieFilePlayLabel()->text(), std::string("Playing ") + name);
    // Faded again, they are back when the person comes back to the player's tab.
    ASSERT_TRUE(runUntil([&] { return viewer->playbackControls()->alpha() == 0; }));
    // Returning to the player shows the panels without any touch, and the button must take touches
    // again at once.
    viewer->enterForeground();
    EXPECT_TRUE(testsupport::reachable(*viewer->playButton()));
    viewer->playerController()->stop();
  }
}

}  // namespace
}  // namespace tandor::playertest
