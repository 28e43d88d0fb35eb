/*
 * Wraps one platform movie player and passes its notifications on to the delegate. create first
 * builds the object and then calls observe, which needs a shared pointer to it to exist; the
 * handlers hold the wrapper weakly and so do not keep it alive. play also starts a repeating timer
 * that saves one JPEG preview when playback has reached previewTime_. Emptying previewPath_ then
 * keeps later calls of play from starting the timer again.
 */
#include "media/MPMoviePlayerController2.h"

#include <cstdlib>
#include <filesystem>

#include "common/CommonUtils.h"
#include "platform/media/JpegWriting.h"
#include "platform/media/MediaAddress.h"

namespace tandor {

// The preview time lies between 5.0 and 9.9 seconds: a random 137 leaves 37, which gives 3.7 + 5 =
// 8.7.
MPMoviePlayerController2::MPMoviePlayerController2(const std::string& contentURL)
    : player_(platform::MoviePlayerController::create(contentURL)), previewTime_(std::rand() % 50 / 10.0 + 5) {
  std::error_code ec;
  // A preview is written only beside a local file (a path or a "file://" address), and only once.
  const std::string path = platform::localPathOf(contentURL);
  if (!path.empty() && !std::filesystem::exists(CommonUtils::previewFilename(path), ec)) {
    previewPath_ = CommonUtils::previewFilename(path);
  }
}

std::shared_ptr<MPMoviePlayerController2> MPMoviePlayerController2::create(const std::string& contentURL) {
  // The constructor is private, so std::make_shared cannot be used here.
  std::shared_ptr<MPMoviePlayerController2> wrapper(new MPMoviePlayerController2(contentURL));
  wrapper->observe();
  return wrapper;
}

MPMoviePlayerController2::~MPMoviePlayerController2() {
  // Observation ends before the stop, so that a notification caused by stopping finds no handler
  // here.
  observers_.clear();
  player_->stop();
}

void MPMoviePlayerController2::observe() {
  auto& center = platform::NotificationCenter::defaultCenter();
  std::weak_ptr<MPMoviePlayerController2> weak = shared_from_this();
  // Turns a delegate method into a notification handler that does nothing once the wrapper or the
  // delegate has gone.
  auto tell = [weak](void (MoviePlayerDisplayProtocol::*call)(QMControlProtocol&)) {
    return [weak, call](const platform::Notification&) {
      auto self = weak.lock();
      auto delegate = self ? self->delegate_.lock() : nullptr;
      if (delegate) ((*delegate).*call)(*self);
    };
  };
  observers_.push_back(center.addObserver(platform::MPMovieDurationAvailableNotification, player_.get(),
                                          tell(&MoviePlayerDisplayProtocol::updateDuration)));
  auto finished = tell(&MoviePlayerDisplayProtocol::playbackFinished);
  observers_.push_back(center.addObserver(
      platform::MPMoviePlayerPlaybackDidFinishNotification, player_.get(),
      [weak, finished](const platform::Notification& n) {
        auto self = weak.lock();
        if (!self) return;
        auto reason = n.userInfo.find(platform::MPMoviePlayerPlaybackDidFinishReasonUserInfoKey);
        // Set before the delegate is told, so that playbackFinished can already ask
        // endedInError(). A missing or non-integer reason counts as no error and clears an earlier
        // one.
        self->endedInError_ = reason != n.userInfo.end() && reason->second.isInteger() &&
                              reason->second.intValue() == static_cast<int>(platform::MovieFinishReason::PlaybackError);
        finished(n);
      }));
}

void MPMoviePlayerController2::play() {
  player_->play();
  if (previewPath_.empty() || previewTimer_.isActive()) return;
  std::weak_ptr<MPMoviePlayerController2> weak = shared_from_this();
  previewTimer_.start(kPreviewCheckInterval, true, [weak] {
    if (auto self = weak.lock()) self->savePreviewWhenDue();
  });
}

void MPMoviePlayerController2::savePreviewWhenDue() {
  const platform::ScreenImage& picture = player_->view()->picture();
  // The timer keeps running until there is a picture and the time is reached; a seek past that
  // time counts as well.
  if (picture.isEmpty() || player_->currentPlaybackTime() < previewTime_) return;
  previewTimer_.stop();
  std::error_code ec;
  // Looked up again, since the file may have appeared after the constructor's check.
  if (!std::filesystem::exists(previewPath_, ec)) {
    platform::writeJpeg(platform::pixelRowsOf(picture.toRGBA()), kPreviewQuality, previewPath_, true);
  }
  previewPath_.clear();
}

}  // namespace tandor
