#pragma once
// One run of a movie from a start time: a worker thread opens the content address, seeks,
// decodes pictures (with the codec's own threads) and sound (16-bit stereo into an audio queue
// of its own); a second thread converts each picture to RGBA at the size it is shown at, into
// a short queue for the display. Nothing before the start time is
// presented: the sound is cut there, and the pictures between the key frame and the start time
// are decoded without being kept, the one on screen at the start time coming first. The
// player's clock decides when a picture is due; with sound, that clock is the sound heard (see
// soundPosition()), so picture and sound start together. The run only keeps ahead of it. Destroying the run stops the worker, the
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
#include "platform/ui/ContentMode.h"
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

  // The position of the sound being heard, in the movie's time: the sound the output has
  // played, mapped through the buffers queued (so a stalled output or a late network holds the
  // pictures back instead of leaving the sound behind). Until the output begins to play it
  // holds at the start time; once all the sound has been heard it runs on by the time since.
  // nullopt for a movie without sound.
  std::optional<double> soundPosition();
  // The latest picture due at `time` (earlier ones are dropped); nullopt when none is due. With
  // sound, none is due before the output has begun to play it, so that the first picture comes
  // with the first sound.
  std::optional<RGBAImage> takePictureDueAt(double time);
  // The worker reached the end and every picture and all the sound have been played out.
  bool finished();
  // Where the pictures are shown: an area of `pixels`, the picture placed in it by `mode`. The
  // pictures converted from then on have the size they take there (their own size until this
  // is called, or for an empty area).
  void setShownArea(Size pixels, ViewContentMode mode);

 private:
  struct TimedPicture {
    double time;
    RGBAImage picture;
  };
  // One buffer queued to the audio queue: where its sound starts in the queue's own count of
  // seconds, and in the movie's time.
  struct QueuedSound {
    double queueTime;
    double movieTime;
    double length;
  };

  void run();
  bool open();
  bool openDecoder(int stream, AVCodecContext*& context);
  void decodeLoop();
  void receiveVideo(AVFrame* frame);
  // Hands `frame` to the converter, for `time`.
  void keepPicture(const AVFrame& frame, double time);
  // The converter thread: converts the decoded pictures in order into `pictures_`.
  void convertPictures();
  RGBAImage converted(const AVFrame& frame, Size area, ViewContentMode mode);
  // Queues the picture kept for the start time, if any.
  void flushPictureAtStart();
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
  // Decoded pictures (references to the decoder's) waiting for the converter, and the one it
  // converts now.
  struct DecodedPicture {
    double time;
    AVFrame* frame;
  };
  std::deque<DecodedPicture> decoded_;
  bool converting_ = false;
  Size shownArea_{0, 0};
  ViewContentMode shownMode_ = ViewContentMode::Center;
  std::vector<AudioQueueBuffer*> freeBuffers_;
  int allocatedBuffers_ = 0;
  // The buffers queued and not yet handed back, in the order they play.
  std::deque<QueuedSound> queuedSounds_;
  double queuedSeconds_ = 0;
  // The end of the sound last handed back and when.
  std::optional<double> heardUntil_;
  TimePoint heardAt_;

  // Worker only.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1;
  // The last picture decoded at or before the start time, until the first one after it shows
  // whether it is the one on screen at the start time.
  AVFrame* atStart_ = nullptr;
  SwrContext* resampler_ = nullptr;
  int outputRate_ = 0;
  AudioQueueBuffer* filling_ = nullptr;
  // The movie time of the next sound to be queued; nullopt before the first.
  std::optional<double> soundClock_;
  std::unique_ptr<AudioQueue> audioQueue_;
  std::thread worker_;

  // Converter only.
  SwsContext* scaler_ = nullptr;
  std::thread converter_;
};

}  // namespace platform
