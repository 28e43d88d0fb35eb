#pragma once
// One run of a movie from a start time: a worker thread opens the content address, seeks,
// decodes pictures (with the codec's own threads) and sound (16-bit stereo into an audio queue
// of its own); a second thread converts each picture's planes into the screen's pixels at the
// size it is shown at (as the video view does: ScreenPictureConverter), into a short queue for
// the display, passing over those the display has already gone past. Nothing
// before the start time is presented: the sound is cut there, and the pictures between the key
// frame and the start time are decoded without being kept, the one on screen at the start time
// coming first.
//
// The run keeps the movie's clock (position()). It starts once the first picture is ready and
// the first sound is queued, or once the pictures queued fill the run while no sound has come
// (a sound track that starts later, or lies later in the file): it then runs from the earlier of
// the two times by the clock, and the sound starts when the clock reaches its own time. Once the
// output plays the sound, the clock is the sound heard. Destroying the run stops the worker, the
// sound and every callback at once; halt() silences it first, so that a caller may end it
// elsewhere. Seeking or pausing ends a run; playing again starts another at the new position.
// The threads start with start(), which may be called on another thread than the run's owner
// (making threads can hold the caller for milliseconds on a busy machine); until then the run
// is a run whose clock has not started. The text subtitle's packets are parsed as they are
// read, for the display to ask which lines are due.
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
#include "platform/media/DecoderPictureBuffers.h"
#include "platform/media/PictureTurn.h"
#include "platform/media/ScreenPictureConverter.h"
#include "platform/media/SubtitleObject.h"
#include "platform/media/SubtitleParser.h"
#include "platform/ui/ContentMode.h"
#include "platform/ui/ScreenImage.h"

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
  // A picture converted for the display, with its time in the movie.
  struct TimedPicture {
    double time;
    ScreenImage picture;
  };
  static constexpr std::size_t kPicturesAhead = 8;
  // Seconds of pictures ready before the clock starts (when more can come).
  static constexpr double kPicturesBeforeStart = 0.2;
  // The packets read ahead of each decoder: at most this many, bytes of them, or seconds from
  // the first to the last. Reading on past a picture or sound yet to be decoded reaches the
  // other stream where a file keeps the two apart by up to that much.
  static constexpr std::size_t kPacketsAhead = 400;
  static constexpr std::int64_t kPacketBytesAhead = std::int64_t{32} << 20;
  static constexpr double kPacketSecondsAhead = 8;
  // The longest the clock waits at the first sound for the output to begin playing it.
  static constexpr double kSoundStartWait = 0.5;
  static constexpr int kAudioBuffers = 8;
  static constexpr std::uint32_t kAudioBufferBytes = 19200;

  // `pictureBuffers`: where the video decoder's pictures go, kept for the player's next run.
  MoviePlaybackRun(std::string contentURL, double startTime, Events events,
                   std::shared_ptr<DecoderPictureBuffers> pictureBuffers = std::make_shared<DecoderPictureBuffers>());
  ~MoviePlaybackRun();
  MoviePlaybackRun(const MoviePlaybackRun&) = delete;
  MoviePlaybackRun& operator=(const MoviePlaybackRun&) = delete;

  // The movie's clock; nullopt until it has started. Before the output plays sound it runs by
  // the clock from the time it started at (short of the first sound's time once that sound is
  // due, until the output begins to play it); then it is the position of the sound being heard:
  // the sound the output has played, mapped through the buffers queued (so a stalled output or
  // a late network holds the pictures back instead of leaving the sound behind). Once the sound
  // has run out (its end, or a gap while the pictures are ready) it runs on by the time since.
  std::optional<double> position();
  // The latest picture due at `time` (earlier ones are dropped; the run's first picture never
  // is); nullopt when none is due, and before the clock has started.
  std::optional<TimedPicture> takePictureDueAt(double time);
  // The time of the next picture ready for the display; nullopt when none is.
  std::optional<double> nextPictureTime();
  // A picture is ready or being made ready for the display.
  bool picturesPending();
  // The lines of the movie's text subtitle due at `time`, when they changed since the last
  // look (none clears the subtitle); nullopt when they did not. The first look of a run always
  // answers. The subtitle is the text subtitle stream marked default, else the first one.
  std::optional<std::vector<std::string>> subtitleChangedAt(double time);
  // A picture no longer shown: its memory is reused for a later picture, or freed by the run's
  // threads, so that the main thread neither frees nor zeroes a large picture's pages.
  void giveBack(ScreenImage picture);
  // The run decodes pictures only, leaving the sound alone (a still shown while paused). Before
  // start().
  void leaveSoundOut() { soundLeftOut_ = true; }
  // Starts the worker and the converter, once; not once halted. Any thread.
  void start();
  // Stops the sound at once and tells the threads to end, without waiting for them.
  void halt();
  // Waits for the threads to end (after halt()); a start() after it starts none. Any thread.
  void join();
  // The worker reached the end and every picture and all the sound have been played out.
  bool finished();
  // Where the pictures are shown: an area of `pixels`, the picture placed in it by `mode`. The
  // pictures converted from then on have the size they take there (their own size until this
  // is called, or for an empty area).
  void setShownArea(Size pixels, ViewContentMode mode);

 private:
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
  // The packets read ahead for one decoder (under the lock).
  struct PacketsAhead {
    struct Timed {
      AVPacket* packet;
      double time;
    };
    std::deque<Timed> packets;
    std::int64_t bytes = 0;
    void push(AVPacket* packet, double seconds);
    AVPacket* pop();
    bool full() const;
    void clear();
  };

  // Reads packets ahead and decodes them as the pictures and the sound make room.
  void decodeLoop();
  // Sets the video decoder to skip work while its pictures are behind the display.
  void skipWorkWhenBehind();
  void decodePacket(AVCodecContext* decoder, PacketsAhead& from, AVFrame* frame,
                    void (MoviePlaybackRun::*receive)(AVFrame*));
  void receiveVideo(AVFrame* frame);
  // Hands `frame` to the converter, for `time`.
  void keepPicture(const AVFrame& frame, double time);
  // The converter thread: converts the decoded pictures in order into `pictures_`.
  void convertPictures();
  // Converts into `into`'s memory when it is large enough: upright and in proportion, at the
  // size it takes in `area` by `mode`; empty when it could not.
  ScreenImage converted(const AVFrame& frame, Size area, ViewContentMode mode, ScreenImage into);
  // A picture of a format the converter does not read, made plain 4:2:0 of `width` x `height`
  // into planar_; false when the library refuses or the storage cannot be had.
  bool planarAtShownSize(const AVFrame& frame, int width, int height);
  // Under the lock: the worker cannot go on until pictures are taken.
  bool picturesFull() const;
  // Under the lock: starts the clock once both sides are ready (see above).
  void startClockIfReady();
  // Under the lock: starts the audio queue once the clock has reached the first sound.
  void startSoundIfDue();
  // Under the lock: waits until `ready` holds or the run stops, starting the clock and the sound
  // on time meanwhile.
  template <class Ready>
  void waitUntilReady(std::unique_lock<std::mutex>& lock, Ready ready);
  // Under the lock: position() once the clock runs.
  double clockPosition();
  // The time before which decoded sound is not played: the start time, or where the clock
  // already is when the sound comes after the pictures have started.
  double soundFloor();
  // Queues the picture kept for the start time, if any.
  void flushPictureAtStart();
  void receiveAudio(AVFrame* frame);
  // The text subtitle stream to show, or -1.
  int chooseSubtitleStream() const;
  // Parses a packet of the subtitle stream into the entries.
  void readSubtitle(const AVPacket& packet);
  bool createAudioQueue(int sampleRate);
  // Copies sound into the buffer being filled, enqueuing full ones; false once stopped.
  bool queueSound(const std::uint8_t* bytes, std::size_t size);
  void enqueueFill();
  void bufferHeard(AudioQueueBuffer* buffer);
  void close();

  const std::string contentURL_;
  // Outlives the decoders, freed in close().
  const std::shared_ptr<DecoderPictureBuffers> pictureBuffers_;
  const double startTime_;
  Events events_;
  bool soundLeftOut_ = false;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> stopping_{false};
  bool ended_ = false;
  std::deque<TimedPicture> pictures_;
  // Pictures given back or passed over, whose memory the converter reuses.
  std::vector<ScreenImage> spares_;
  PacketsAhead videoPackets_, audioPackets_;
  // The reader holds: the packets read ahead for a decoder are at their bound.
  bool readerHeld_ = false;
  // The worker waits for room (or for the clock to reach the sound).
  bool workerWaiting_ = false;
  // The latest time the display asked for a picture at.
  double displayedUpTo_ = -1;
  // The display has taken a picture of this run.
  bool pictureTaken_ = false;
  // Set once the input is open: whether pictures will come.
  bool picturesExpected_ = false;
  // The clock: from `clockOrigin_` (by Clock::now()) it runs from `clockFrom_`.
  std::optional<TimePoint> clockOrigin_;
  double clockFrom_ = 0;
  // The movie time of the first sound queued, when the audio queue is to start, and whether
  // it has.
  std::optional<double> firstSound_;
  std::optional<TimePoint> soundDue_;
  bool soundStarted_ = false;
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
  // The subtitle entries read so far (the worker parses them as their packets come), and
  // whether they changed since the last look.
  std::vector<SubtitleObject> subtitles_;
  bool subtitlesChanged_ = true;
  // The buffers queued and not yet handed back, in the order they play.
  std::deque<QueuedSound> queuedSounds_;
  double queuedSeconds_ = 0;
  // The end of the sound last handed back and when.
  std::optional<double> heardUntil_;
  TimePoint heardAt_;

  std::unique_ptr<AudioQueue> audioQueue_;  // set by the worker under the lock

  // Worker only.
  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int videoStream_ = -1, audioStream_ = -1, subtitleStream_ = -1;
  std::optional<SubtitleParser> subtitleParser_;
  // How the pictures are shown upright and in proportion (0/1: the frames say): set by open(),
  // before any picture reaches the converter.
  PictureTurn turn_;
  AVRational sampleAspect_{0, 1};
  // The last picture decoded at or before the start time, until the first one after it shows
  // whether it is the one on screen at the start time.
  AVFrame* atStart_ = nullptr;
  // The time of the last picture decoded past the start time.
  double lastPictureTime_ = -1;
  SwrContext* resampler_ = nullptr;
  int outputRate_ = 0;
  AudioQueueBuffer* filling_ = nullptr;
  // The movie time of the next sound to be queued; nullopt before the first.
  std::optional<double> soundClock_;
  std::thread worker_;

  // Converter only.
  ScreenPictureConverter screenConverter_;
  // A picture of a format the converter does not read, made plain 4:2:0 at the size shown (one
  // block from the library's allocator), and its size.
  SwsContext* scaler_ = nullptr;
  std::uint8_t* planar_[4] = {};
  int planarLinesize_[4] = {};
  int planarWidth_ = 0;
  int planarHeight_ = 0;
  // A turned movie's picture as converted, before it is turned.
  ScreenImage unturned_;
  std::thread converter_;
  // Held while the threads are made and while they are joined.
  std::mutex threadsMutex_;
};

}  // namespace platform
