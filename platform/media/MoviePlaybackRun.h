#pragma once
// One run of a movie from a start time: a worker thread opens the content address, seeks,
// decodes pictures (to RGBA at the movie's size, kept in a short queue for the display) and
// sound (16-bit stereo into an audio queue of its own). Nothing before the start time is
// presented: the sound is cut there and the last picture before it stands in. The player's
// clock decides when a picture is due; with sound, that clock is the sound heard (see
// soundPosition()). The run only keeps ahead of it. Destroying the run stops the worker, the
// sound and every callback at once. Seeking or pausing ends a run; playing again starts
// another at the new position.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioQueue.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/RGBAImage.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace platform {

class MoviePlaybackRun {
 public:
  struct Events {
    // Worker thread: the address opened (its duration in seconds, 0 when unknown), or not.
    std::function<void(double duration)> opened;
    std::function<void()> failed;
  };
  static constexpr std::size_t kPicturesAhead = 8;
  static constexpr int kAudioBuffers = 8;
  static constexpr std::uint32_t kAudioBufferBytes = 19200;

  MoviePlaybackRun(std::string contentURL, double startTime, Events events);
  ~MoviePlaybackRun();
  MoviePlaybackRun(const MoviePlaybackRun&) = delete;
  MoviePlaybackRun& operator=(const MoviePlaybackRun&) = delete;

  // The position of the sound being heard, in the movie's time: the end of the last buffer the
  // output has played, moved on by the time since, but never past the end of the buffer playing
  // now (so a stalled output or a late network holds the pictures back instead of leaving the
  // sound behind). Before any sound is queued it holds at the start time; once all the sound
  // has been heard it runs on by the time since. nullopt for a movie without sound.
  std::optional<double> soundPosition();
  // The latest picture due at `time` (earlier ones are dropped); nullopt when none is due.
  std::optional<RGBAImage> takePictureDueAt(double time);
  // The worker reached the end and every picture and all the sound have been played out.
  bool finished();

 private:
  struct TimedPicture {
    double time;
    RGBAImage picture;
  };

  void run();
  bool open();
  bool openDecoder(int stream, AVCodecContext*& context);
  void decodeLoop();
  void receiveVideo(AVFrame* frame);
  void receiveAudio(AVFrame* frame);
  bool createAudioQueue(int sampleRate);
  // Copies sound into the buffer being filled, enqueuing full ones; false once stopped.
  bool queueSound(const std::uint8_t* bytes, std::size_t size);
  void enqueueFill();
  void bufferHeard(AudioQueueBuffer* buffer);
  void close();

  const std::string contentURL_;
  const double startTime_;
  Events events_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_{false};
  bool ended_ = false;
  std::deque<TimedPicture> pictures_;
  std::vector<AudioQueueBuffer*> freeBuffers_;
  int allocatedBuffers_ = 0;
  // The movie times at which the queued buffers' sound ends, in the order they play.
  std::deque<double> queuedSoundEnds_;
  // The end of the sound last heard and when it was heard; before any, the start of the first
  // sound queued and when it was queued.
  std::optional<double> heardUntil_;
  TimePoint heardAt_;

  // Worker only.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  SwsContext* scaler_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int outputRate_ = 0;
  AudioQueueBuffer* filling_ = nullptr;
  // The movie time of the next sound to be queued; nullopt before the first.
  std::optional<double> soundClock_;
  std::unique_ptr<AudioQueue> audioQueue_;
  std::thread worker_;
};

}  // namespace platform
