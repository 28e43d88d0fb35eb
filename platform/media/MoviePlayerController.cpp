#include "platform/media/MoviePlayerController.h"

#include <algorithm>
#include <chrono>

#include "platform/foundation/Clock.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/media/MovieRunStarter.h"
#include "platform/ui/Screen.h"

namespace platform {

namespace {

ViewContentMode contentModeFor(MovieScalingMode mode) {
  switch (mode) {
    case MovieScalingMode::AspectFill: return ViewContentMode::ScaleAspectFill;
    case MovieScalingMode::Fill: return ViewContentMode::ScaleToFill;
    case MovieScalingMode::None: return ViewContentMode::Center;
    case MovieScalingMode::AspectFit: break;
  }
  return ViewContentMode::ScaleAspectFit;
}

}  // namespace

MoviePlayerController::MoviePlayerController(std::string contentURL)
    : contentURL_(std::move(contentURL)), view_(std::make_shared<MoviePlayerView>()) {
  view_->setBackgroundColor(Color::black());
  view_->setContentMode(contentModeFor(scalingMode_));
}

std::shared_ptr<MoviePlayerController> MoviePlayerController::create(std::string contentURL) {
  return std::shared_ptr<MoviePlayerController>(new MoviePlayerController(std::move(contentURL)));
}

MoviePlayerController::~MoviePlayerController() { endRun(); }

void MoviePlayerController::setScalingMode(MovieScalingMode mode) {
  scalingMode_ = mode;
  view_->setContentMode(contentModeFor(mode));
}

void MoviePlayerController::play() {
  if (state_ == MoviePlaybackState::Playing) return;
  startRun();
  setState(MoviePlaybackState::Playing);
}

void MoviePlayerController::pause() {
  if (state_ != MoviePlaybackState::Playing) return;
  // The picture due now stays on the screen, and the position is its time (the clock's without
  // pictures); playing again goes on from there.
  if (run_) showDuePicture();
  position_ = shownPictureTime_.value_or(currentPlaybackTime());
  endRun();
  setState(MoviePlaybackState::Paused);
}

void MoviePlayerController::stop() {
  endRun();
  view_->showSubtitle({});
  endedAt_.reset();
  position_ = 0;
  setState(MoviePlaybackState::Stopped);
}

double MoviePlayerController::currentPlaybackTime() const {
  if (endedAt_) return *endedAt_;
  const std::optional<double> clock = run_ && !stillOnly_ ? run_->position() : std::nullopt;
  if (!clock) return position_;
  // While more pictures come, the one on the screen, which may be behind the clock on a busy
  // machine; after the last, or without pictures, the clock (the sound heard).
  const double now = shownPictureTime_ && run_->picturesPending() ? *shownPictureTime_ : *clock;
  return duration_ > 0 ? std::min(now, duration_) : now;
}

void MoviePlayerController::setCurrentPlaybackTime(double seconds) {
  endedAt_.reset();
  position_ = std::max(0.0, duration_ > 0 ? std::min(seconds, duration_) : seconds);
  // Paused, the screen shows the picture of the new place.
  if (state_ != MoviePlaybackState::Stopped) startRun(state_ == MoviePlaybackState::Paused);
}

void MoviePlayerController::startRun(bool stillOnly) {
  endRun();
  endedAt_.reset();
  stillOnly_ = stillOnly;
  const int number = ++runNumber_;
  std::weak_ptr<MoviePlayerController> weak = shared_from_this();
  MoviePlaybackRun::Events events;
  events.opened = [weak, number](double duration) {
    RunLoop::main().performOnMainThread([weak, number, duration] {
      if (auto self = weak.lock()) self->opened(number, duration);
    });
  };
  events.failed = [weak, number] {
    RunLoop::main().performOnMainThread([weak, number] {
      auto self = weak.lock();
      if (self && self->runNumber_ == number && self->run_) self->finish(MovieFinishReason::PlaybackError);
    });
  };
  // The main thread only hands the run over: its threads are made elsewhere.
  run_ = std::make_shared<MoviePlaybackRun>(contentURL_, position_, std::move(events), pictureBuffers_);
  if (stillOnly) run_->leaveSoundOut();
  MovieRunStarter::start(run_);
  scheduleTick(kLateLookInterval);
}

void MoviePlayerController::scheduleTick(double seconds) {
  std::weak_ptr<MoviePlayerController> weak = shared_from_this();
  displayTimer_.start(seconds, false, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
}

void MoviePlayerController::endRun() {
  displayTimer_.stop();
  stillOnly_ = false;
  shownPictureTime_.reset();
  if (!run_) return;
  // Silenced here; its threads are joined off the main thread, which may take as long as the
  // decoding of a large picture, and the program's end waits for them.
  run_->halt();
  MoviePlaybackRun* ending = run_.get();
  FinishingDecoders::finish(std::move(run_), [ending] { ending->join(); });
}

void MoviePlayerController::opened(int run, double duration) {
  if (run != runNumber_ || !run_ || durationPosted_) return;
  duration_ = duration;
  durationPosted_ = true;
  NotificationCenter::defaultCenter().post(MPMovieDurationAvailableNotification, this);
}

void MoviePlayerController::tick() {
  if (!run_) return;
  // The pictures are converted to the size they take in the view, in the screen's pixels.
  const double scale = Screen::main().scale();
  run_->setShownArea(Size{view_->bounds().width() * scale, view_->bounds().height() * scale}, view_->contentMode());
  showDuePicture();
  if (auto lines = run_->subtitleChangedAt(currentPlaybackTime())) view_->showSubtitle(*lines);
  if (stillOnly_ && (shownPictureTime_ || run_->finished())) {
    // The still is on the screen (or the place has none): its run has done its work.
    const std::optional<double> shown = shownPictureTime_;
    endRun();
    shownPictureTime_ = shown;
    return;
  }
  if (run_->finished()) {
    finish(MovieFinishReason::PlaybackEnded);
    return;
  }
  // Every picture due by `now` was taken: once the clock runs, the next one is looked at again
  // when it is due (never at once, so that a clock stopped just short of it does not spin the
  // loop).
  const std::optional<double> now = run_->position();
  const std::optional<double> next = now ? run_->nextPictureTime() : std::nullopt;
  scheduleTick(next ? std::clamp(*next - *now, kShortestTick, kDisplayInterval) : kLateLookInterval);
}

void MoviePlayerController::showDuePicture() {
  const std::optional<double> clock = run_->position();
  if (!clock) return;
  // A still shows the picture of the place asked for: its run's clock goes on from there while
  // the main thread waits for a turn, and would pass that picture over for a later one.
  const double now = stillOnly_ ? position_ : *clock;
  if (auto due = run_->takePictureDueAt(now)) {
    shownPictureTime_ = due->time;
    run_->giveBack(view_->showPicture(std::move(due->picture)));
  }
}

void MoviePlayerController::finish(MovieFinishReason reason) {
  // The last picture stays on the screen, and so does its time until the movie plays again (from
  // its start) or is stopped.
  if (reason == MovieFinishReason::PlaybackEnded) endedAt_ = shownPictureTime_.value_or(currentPlaybackTime());
  endRun();
  // No subtitle outlasts the playback.
  view_->showSubtitle({});
  position_ = 0;
  setState(MoviePlaybackState::Stopped);
  NotificationCenter::defaultCenter().post(
      MPMoviePlayerPlaybackDidFinishNotification, this,
      {{MPMoviePlayerPlaybackDidFinishReasonUserInfoKey, Value(static_cast<int>(reason))}});
}

void MoviePlayerController::setState(MoviePlaybackState state) {
  if (state_ == state) return;
  state_ = state;
  NotificationCenter::defaultCenter().post(MPMoviePlayerPlaybackStateDidChangeNotification, this);
}

}  // namespace platform
