// The player screen's controls: progress slider and time text, play button, panels, playlist
// buttons and the phone layout.
#include "media/DocumentViewer.h"
#include "media/PlayerDisplay.h"
#include "media/PlayerProgressSlider.h"
#include "media/PlayerTimeText.h"
#include "platform/foundation/Text.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"

namespace tandor {

// ---- Progress and seeking ----

void DocumentViewer::updatePlaybackProgress() {
  // Without a player there is no time to show, and the idle check at the end is skipped too.
  if (!playerController_) return;
  // During a drag the slider and the time text follow the finger: sliderUpdating_ keeps playback
  // from pulling them back, and sliderMoving writes the text instead.
  if (!sliderUpdating_) {
    double now = playerController_->currentPlaybackTime();
    progressSlider_->setValue(static_cast<float>(now));
    timeLabel_->setText(playerTimeText(now, playerController_->duration(), platform::Device::isPad()));
  }
  // A slider past zero is taken as the sign that playback is under way, so the wait indicator
  // goes.
  if (progressSlider_->value() > 0) movieWaitIndicator_->setHidden(true);
  hideControlsWhenIdle();
}

// Puts a fresh slider in the place of the old one, with the same frame, range, value and position
// among its sibling views, and connects it to the three drag handlers again.
void DocumentViewer::recreateSlider() {
  auto old = progressSlider_;
  auto slider = std::make_shared<PlayerProgressSlider>(old->frame());
  slider->setAutoresizingMask(old->autoresizingMask());
  // The range is copied before the value, because a value limited to a default range would lose
  // the old position.
  slider->setMinimumValue(old->minimumValue());
  slider->setMaximumValue(old->maximumValue());
  slider->setValue(old->value());
  // The viewer owns the slider and the slider owns its handlers, so a strong pointer in a handler
  // would be a cycle that keeps the viewer alive.
  std::weak_ptr<DocumentViewer> weak = std::static_pointer_cast<DocumentViewer>(shared_from_this());
  // This helper captures by reference and is used only within this function; the handler it
  // registers copies what it needs and can outlive the call.
  auto on = [&](unsigned events, void (DocumentViewer::*action)()) {
    slider->addTarget(events, [weak, action](platform::Control&) {
      if (auto viewer = weak.lock()) ((*viewer).*action)();
    });
  };
  on(platform::ControlEventTouchDown, &DocumentViewer::sliderMovingStarted);
  on(platform::ControlEventValueChanged, &DocumentViewer::sliderMoving);
  // A release outside the slider must end the drag as well, or sliderUpdating_ would stay set and
  // the progress display would stand still.
  on(platform::ControlEventTouchUpInside | platform::ControlEventTouchUpOutside, &DocumentViewer::sliderMoved);
  if (platform::View* parent = old->superview()) {
    // The old slider marks the position for the new one, so it is removed only after the
    // insertion.
    parent->insertSubviewAboveSubview(slider, old.get());
    old->removeFromSuperview();
  }
  progressSlider_ = slider;
}

void DocumentViewer::sliderMovingStarted() { sliderUpdating_ = true; }

// Only the time text follows the finger here; the seek waits for the release, in sliderMoved.
void DocumentViewer::sliderMoving() {
  double duration = playerController_ ? playerController_->duration() : 0;
  timeLabel_->setText(playerTimeText(progressSlider_->value(), duration, platform::Device::isPad()));
  if (progressSlider_->value() > 0 && !sliderUpdating_) movieWaitIndicator_->setHidden(true);
}

void DocumentViewer::sliderMoved() {
  // Cleared before the player check, so that a drag ends properly even if the player has gone
  // meanwhile.
  sliderUpdating_ = false;
  // The subtitle on screen belongs to the position being left.
  if (subtitleLabel_) subtitleLabel_->setHidden(true);
  if (!playerController_) return;
  playerController_->setCurrentPlaybackTime(progressSlider_->value());
  if (playerController_->isPlaying()) movieWaitIndicator_->setHidden(false);
}

// ---- Play button ----

std::shared_ptr<platform::Image> DocumentViewer::playButtonImage(bool playing) {
  auto image = platform::Image::named(playing ? "video_pause_24.png" : "video_play_24.png");
  return image ? image->tinted(platform::Color::white()) : nullptr;
}

void DocumentViewer::updatePlayButton() {
  playButton_->setImage(playButtonImage(isPlaying()));
  if (isPlaying()) {
    // The name is lower-cased for the test, so that the case of its letters makes no difference.
    if (currentFileToPlay_ && playsInMoviePlayer(platform::text::toLower(*currentFileToPlay_))) {
      movieWaitIndicator_->setHidden(false);
    }
  }
  postPlayerMoved();
}

void DocumentViewer::playPressed() {
  if (!playerController_) return;
  if (playerController_->isPlaying()) {
    playerController_->pause();
    movieFilePlayLabel_->setHidden(true);
    titleHiddenByPause_ = true;
    // The bar and the time show where the pause left the playback at once, not a second later.
    updatePlaybackProgress();
  } else {
    playerController_->play();
    movieFilePlayLabel_->setHidden(false);
    titleHiddenByPause_ = false;
    movieWaitIndicator_->setHidden(false);
  }
  // The image is chosen from isPlaying(), so this follows the play or pause call.
  updatePlayButton();
}

// Unlike playPressed, this leaves the title and titleHiddenByPause_ as they are.
void DocumentViewer::playMovie() {
  if (playerController_) playerController_->play();
  updatePlayButton();
}

void DocumentViewer::pauseMovie() {
  if (playerController_) playerController_->pause();
  updatePlayButton();
}

// ---- Panels and playlist buttons ----

bool DocumentViewer::panelsShown() const {
  // Panels that faded out count as hidden: a touch brings them back.
  return !playlistControl_->isHidden() && playlistControl_->alpha() > 0;
}

void DocumentViewer::toggleControls() { showPanels(!panelsShown()); }

void DocumentViewer::showPanels(bool show) {
  playlistControl_->setHidden(!show);
  playbackControls_->setHidden(!show);
  // The title a pause hid stays hidden: it would read "Playing" over a paused picture.
  movieFilePlayLabel_->setHidden(!show || titleHiddenByPause_);
  if (!show) return;
  // Undoes the fade of hideControls, which leaves the panels unhidden but at alpha 0.
  playlistControl_->setAlpha(1.0);
  // A document has no playback controls.
  if (playerController_) playbackControls_->setAlpha(1.0);
}

// Runs with each progress update. The panels stay while the slider is held and while no movie
// picture is showing, as there is then nothing for them to cover.
void DocumentViewer::hideControlsWhenIdle() {
  if (!panelsShown() || sliderUpdating_ || !showsMoviePicture()) return;
  if (platform::Clock::now() - lastTouch_ < platform::seconds(kControlsHideDelay)) return;
  hideControls();
}

// With the engine, an existing picture view counts as a picture; otherwise the platform player's
// view must hold a non-empty one. A null or different player view gives false.
bool DocumentViewer::showsMoviePicture() const {
  if (engine()) return yuvrgbGLView_ != nullptr;
  auto* movieView = dynamic_cast<platform::MoviePlayerView*>(playerView_.get());
  return movieView && !movieView->picture().isEmpty();
}

// Fades by alpha alone, which panelsShown reads as hidden. Outside playback it does nothing, so a
// paused movie keeps its controls.
void DocumentViewer::hideControls() {
  if (!isPlaying()) return;
  platform::View::animate(1.0, [this] {
    playlistControl_->setAlpha(0);
    playbackControls_->setAlpha(0);
  });
}

void DocumentViewer::updatePreviousNextButtons() {
  nextButton_->setHidden(!playList_ || !playList_->hasNext());
  previousButton_->setHidden(!playList_ || !playList_->hasPrevious());
}

void DocumentViewer::updateRepeatRandomStatus() {
  randomButton_->setHidden(!playList_);
  repeatButton_->setHidden(!playList_);
  if (!playList_) return;
  const platform::Color on = platform::Color::white(), off = platform::Color::gray(2.0f / 3);
  randomButton_->setTitleColor(playList_->randomMode() ? on : off);
  repeatButton_->setTitleColor(playList_->repeatMode() ? on : off);
}

void DocumentViewer::nextPressed() {
  // The count and the direction are set before the move, so that playNext starts from a fresh
  // count.
  unplayedInARow_ = 0;
  movingForward_ = true;
  playNext();
}

void DocumentViewer::previousPressed() {
  unplayedInARow_ = 0;
  movingForward_ = false;
  playPrevious();
}

void DocumentViewer::randomSelected() {
  if (!playList_) return;
  playList_->setRandomMode(!playList_->randomMode());
  updateRepeatRandomStatus();
  // The mode can change whether the list has a next or previous item, so those buttons are
  // refreshed too.
  updatePreviousNextButtons();
}

void DocumentViewer::repeatSelected() {
  if (!playList_) return;
  playList_->setRepeatMode(!playList_->repeatMode());
  updateRepeatRandomStatus();
  updatePreviousNextButtons();
}

// ---- Phone layout and rotation ----

void DocumentViewer::adjustControls() {
  if (platform::Device::isPad()) return;
  // The result is unused: the call is there to have the view loaded before the frames of its
  // controls are read.
  view();
  platform::Rect slider = sliderContainer_->frame();
  platform::Rect panel = playlistControl_->frame();
  platform::Rect previous = previousButton_->frame();
  auto o = platform::Device::orientation();
  // Any other orientation, lying flat included, takes the upright layout below.
  if (o == platform::DeviceOrientation::LandscapeLeft || o == platform::DeviceOrientation::LandscapeRight) {
    // Sideways, the slider shares one row with the buttons and ends where the previous button
    // begins.
    slider.size.width = previous.origin.x;
    panel.size.height = previous.height();
  } else {
    // Beside the play button, up to the right edge less the margin the play button keeps at the left.
    slider.size.width = view()->bounds().width() - slider.origin.x - playButton_->frame().minX();
    // Upright, the panel is two button rows high: buttons of 44 give 88. In a view 320 wide, a
    // slider at 50 and a play button at 10 give a slider width of 260.
    panel.size.height = 2 * previous.height();
  }
  sliderContainer_->setFrame(slider);
  playlistControl_->setFrame(panel);
  layOutDocumentView();
}

void DocumentViewer::didRotateFromInterfaceOrientation(platform::InterfaceOrientation) {
  // The picture view was made for the old bounds; getGLView makes the next one for the new ones.
  dropPictureView();
  adjustControls();
}

}  // namespace tandor
