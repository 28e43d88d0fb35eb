#pragma once
// The platform's movie player: plays one content address (a UTF-8 path or a URL that FFmpeg
// opens) into its view and to the audio output, on the run loop's clock. It posts its
// notifications on the main thread with itself as object. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/TimerHandle.h"
#include "platform/media/MoviePlaybackRun.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/media/MovieThumbnails.h"

namespace platform {

inline constexpr const char* MPMovieDurationAvailableNotification = "MPMovieDurationAvailableNotification";
inline constexpr const char* MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
inline constexpr const char* MPMoviePlayerPlaybackStateDidChangeNotification =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
// In the finish notification's user info: 0 the end was reached, 1 an error, 2 the user
// stopped it.
inline constexpr const char* MPMoviePlayerPlaybackDidFinishReasonUserInfoKey =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

enum class MoviePlaybackState { Stopped, Playing, Paused };
enum class MovieScalingMode { None, AspectFit, AspectFill, Fill };

class MoviePlayerController : public std::enable_shared_from_this<MoviePlayerController> {
 public:
  // The view is given each picture when it is due by the clock, looking at least this often
  // (the clock follows the sound heard, which may stall or jump), and this often while the next
  // picture is not ready yet, so that a late one is not held back by a long wait as well.
  static constexpr double kDisplayInterval = 0.02;
  static constexpr double kLateLookInterval = 0.005;
  static constexpr double kShortestTick = 0.002;

  static std::shared_ptr<MoviePlayerController> create(std::string contentURL);
  ~MoviePlayerController();

  const std::string& contentURL() const { return contentURL_; }
  const std::shared_ptr<MoviePlayerView>& view() const { return view_; }

  void play();
  void pause();
  void stop();
  // The time of the picture on the screen: while playing, that of the picture shown (the clock
  // once no more pictures come); paused, the time of the picture the pause left on the screen;
  // after the end, the last picture's.
  double currentPlaybackTime() const;
  // The movie time of the picture in the view; nullopt before the first of a run (after a
  // start, a seek or a pause).
  std::optional<double> shownPictureTime() const { return shownPictureTime_; }
  void setCurrentPlaybackTime(double seconds);
  // 0 until the movie was opened.
  double duration() const { return duration_; }
  MoviePlaybackState playbackState() const { return state_; }

  MovieScalingMode scalingMode() const { return scalingMode_; }
  void setScalingMode(MovieScalingMode mode);

  // The video decoder's picture buffers, kept across this player's runs (seeks, resumes).
  const DecoderPictureBuffers& pictureBuffers() const { return *pictureBuffers_; }

  std::optional<Picture> thumbnailImageAtTime(double seconds, MovieTimeOption option) const {
    return MovieThumbnails::thumbnailImageAtTime(contentURL_, seconds, option);
  }

 private:
  explicit MoviePlayerController(std::string contentURL);
  // `stillOnly`: the run shows the picture at the position and ends (a seek while paused).
  void startRun(bool stillOnly = false);
  void endRun();
  // Shows the picture due at the run's clock now, if one is ready.
  void showDuePicture();
  void tick();
  void scheduleTick(double seconds);
  void opened(int run, double duration);
  void finish(MovieFinishReason reason);
  void setState(MoviePlaybackState state);

  const std::string contentURL_;
  std::shared_ptr<MoviePlayerView> view_;
  const std::shared_ptr<DecoderPictureBuffers> pictureBuffers_ = std::make_shared<DecoderPictureBuffers>();
  std::shared_ptr<MoviePlaybackRun> run_;
  bool stillOnly_ = false;
  int runNumber_ = 0;
  TimerHandle displayTimer_;
  MoviePlaybackState state_ = MoviePlaybackState::Stopped;
  // The position while not playing; the run's start position while it runs.
  double position_ = 0;
  std::optional<double> shownPictureTime_;
  // The time of the last picture, once the movie has played to its end (until it plays again).
  std::optional<double> endedAt_;
  double duration_ = 0;
  bool durationPosted_ = false;
  MovieScalingMode scalingMode_ = MovieScalingMode::AspectFit;
};

}  // namespace platform
