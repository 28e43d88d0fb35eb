#pragma once
// The player screen's hold on the platform movie player: it answers the same calls as the
// media engine, tells the display when the duration is known and when playback ends (hearing
// only its own player's notifications), and saves a preview of a local movie once, a few
// seconds in.
#include <memory>
#include <string>
#include <vector>

#include "media/engine/MoviePlayerDisplayProtocol.h"
#include "media/engine/QMControlProtocol.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/media/MoviePlayerController.h"

namespace tandor {

inline constexpr const char* kMPMoviePlayerPlaybackStateDidChangeNotification =
    platform::MPMoviePlayerPlaybackStateDidChangeNotification;

class MPMoviePlayerController2 : public QMControlProtocol,
                                 public std::enable_shared_from_this<MPMoviePlayerController2> {
 public:
  static constexpr double kPreviewQuality = 0.1;
  static constexpr double kPreviewCheckInterval = 0.5;

  // `contentURL`: a local path (beginning "/") or an address.
  static std::shared_ptr<MPMoviePlayerController2> create(const std::string& contentURL);
  ~MPMoviePlayerController2() override;

  void setDelegate(std::weak_ptr<MoviePlayerDisplayProtocol> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<platform::MoviePlayerController>& player() const { return player_; }
  std::shared_ptr<platform::View> view() const { return player_->view(); }
  void setScalingMode(platform::MovieScalingMode mode) { player_->setScalingMode(mode); }
  // When the preview is taken, in seconds: (random mod 50) / 10 + 5.
  double previewTime() const { return previewTime_; }
  // The last playback ended because the movie could not be read or decoded (a file that is
  // empty, or cut before its index), not at its end or by a stop.
  bool endedInError() const { return endedInError_; }

  double duration() const override { return player_->duration(); }
  bool isPlaying() const override { return player_->playbackState() == platform::MoviePlaybackState::Playing; }
  void play() override;
  void pause() override { player_->pause(); }
  void stop() override { player_->stop(); }
  double currentPlaybackTime() const override { return player_->currentPlaybackTime(); }
  void setCurrentPlaybackTime(double seconds) override { player_->setCurrentPlaybackTime(seconds); }

 private:
  explicit MPMoviePlayerController2(const std::string& contentURL);
  void observe();
  void savePreviewWhenDue();

  std::shared_ptr<platform::MoviePlayerController> player_;
  std::weak_ptr<MoviePlayerDisplayProtocol> delegate_;
  std::vector<platform::ObserverToken> observers_;
  std::string previewPath_;  // empty: no preview to make
  double previewTime_;
  platform::TimerHandle previewTimer_;
  bool endedInError_ = false;
};

}  // namespace tandor
