#pragma once
// The file manager's own media player: opens any file or address the media library opens,
// picks one video, one audio and one subtitle stream, and plays them through four worker
// threads joined by closable queues:
// - the demultiplexer (MovieDemuxThread.cpp) reads packets, routes them, seeks and waits for
//   the end;
// - the video thread (MovieVideoThread.cpp) decodes pictures into a pool of ten, and the
//   display timer on the main thread (MovieDisplay.cpp) shows each at its time;
// - the audio thread (MovieAudioThread.cpp) fills the buffers of an audio queue, whose callback
//   moves the picture timing towards the sound;
// - the subtitle thread (MovieSubtitleThread.cpp) parses text subtitles and reports the lines.
// Every call to the delegate comes on the main thread; the operations below are called there.
#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/engine/GeneratedImage2.h"
#include "media/engine/MovieAudioBuffer.h"
#include "media/engine/MoviePlayerDisplayProtocol.h"
#include "media/engine/PacketData2.h"
#include "media/engine/PictureSoundCorrection.h"
#include "media/engine/QMControlProtocol.h"
#include "media/engine/QMMessage.h"
#include "media/engine/TurnedPicture.h"
#include "platform/audio/AudioQueue.h"
#include "platform/foundation/ConditionLock.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/foundation/StopSignal.h"
#include "platform/foundation/TimerHandle.h"
#include "platform/foundation/WorkerThread.h"
#include "platform/media/DecoderPictureBuffers.h"
#include "session/decoding/PictureCopier.h"
#include "session/decoding/PictureData.h"

struct AVFormatContext;
struct AVCodecContext;
struct SwrContext;
struct AVFrame;
struct AVPacket;

namespace tandor {

class MovieDecoder2 : public QMControlProtocol, public std::enable_shared_from_this<MovieDecoder2> {
 public:
  using PacketQueue = MessageQueue<std::shared_ptr<PacketData2>>;
  // The picture pool: a place for each picture that may be out at once (decoded, waiting or
  // shown); the pictures are the decoder's own frames, held by reference, never copies.
  struct PicturePlace {};
  using PictureQueue = MessageQueue<PicturePlace>;
  using AudioBufferQueue = MessageQueue<MovieAudioBuffer>;

  static constexpr int kPicturePoolSize = 10;
  // The pool and the decoder's own threads, each holding a picture, stay within this many bytes
  // where the pictures are large (at least 3 pictures and 2 threads), so that an 8K movie fits
  // in memory as a 4K one does.
  static constexpr std::int64_t kPictureBytes = std::int64_t{160} << 20;
  static constexpr int kAudioBufferCount = 10;
  static constexpr std::uint32_t kAudioBufferBytes = 192000;
  static constexpr std::uint32_t kAudioChunkBytes = 19200;
  // The reader keeps ahead of each decoder by at most: these many packets, these many bytes of
  // them, these many seconds between the newest packet and the decoder's clock.
  static constexpr long kVideoPacketsFull = 199;  // full when more than this wait
  static constexpr long kAudioPacketsFull = 100;  // full when this many wait
  static constexpr std::int64_t kPacketBytesFull = std::int64_t{32} << 20;
  static constexpr double kReadAheadSeconds = 8;
  static constexpr std::int64_t kAnalyzeDurationMicroseconds = 10000000;
  // How soon the display looks again while rebuffering, when no picture was waiting.
  static constexpr double kEmptyQueueRetry = 0.01;
  // How soon the display looks again while it waits for a picture that has not come: the video
  // thread wakes it as one comes, and the decoders as they take the last packet queued (the
  // input may have run dry), so this look only catches what changed otherwise.
  static constexpr double kPictureWaitLook = 0.1;

  static std::shared_ptr<MovieDecoder2> create();
  ~MovieDecoder2() override;

  // While idle. Another file lets the picture buffers kept for this one go.
  void setFilePath(std::string path);
  const std::string& filePath() const { return filePath_; }
  void setDelegate(std::weak_ptr<MoviePlayerDisplayProtocol> delegate) { delegate_ = std::move(delegate); }
  void setCurrentMovieStream(int index) { currentMovieStream_ = index; }
  void setCurrentAudioStream(int index) { currentAudioStream_ = index; }
  void setCurrentSubtitleStream(int index) { currentSubtitleStream_ = index; }
  int currentMovieStream() const { return currentMovieStream_; }
  int currentAudioStream() const { return currentAudioStream_; }
  int currentSubtitleStream() const { return currentSubtitleStream_; }

  void play() override;
  void stop() override;
  void pause() override;
  void restart();
  void setCurrentPlaybackTime(double seconds) override;
  double currentPlaybackTime() const override { return currentPlaybackTime_.load(); }
  double duration() const override;
  bool isPlaying() const override { return (!terminated_.isRaised() || playWhenEnded_) && !paused_.load(); }
  // The video decoder's picture size; -1 while there is no video decoder.
  int width() const { return width_.load(); }
  int height() const { return height_.load(); }
  // The size the pictures are shown at: upright (a turn the stream asks for) and in proportion
  // (its sample aspect ratio); -1 while there is no video decoder.
  int shownWidth() const { return shownWidth_.load(); }
  int shownHeight() const { return shownHeight_.load(); }
  // Pictures decoded and waiting for their time (main thread).
  long picturesWaiting() const { return decodedQueue_ && !terminated_.isRaised() ? decodedQueue_->length() : 0; }
  // The stream labels of the last opened input ("No subtitles" first among subtitles).
  std::vector<std::string> videoStreams() const;
  std::vector<std::string> audioStreams() const;
  std::vector<std::string> subtitleStreams() const;

  // The video decoder's picture buffers, kept across the runs on this file (seeks, restarts).
  const platform::DecoderPictureBuffers& pictureBuffers() const { return *pictureBuffers_; }

  // The display timer (main thread).
  void scheduleMovieTimer(double seconds);
  void stopMovieTimer();

 private:
  MovieDecoder2() = default;
  // Stops and plays again from `seconds` (main thread).
  void restartAt(double seconds);
  // Goes on after a pause (main thread).
  void resume();
  // A stopped run's ender thread: waits until every thread of the run has ended (the workers,
  // the sound's callbacks, the graphics driver's loading, the preview's writing).
  void endRunThreads();
  // The threads of the stopped run have ended: the rest of its state goes, and a play asked for
  // meanwhile starts (main thread).
  void runEnded();
  // From a worker thread: restartAt(seconds) on the main thread, unless another run has
  // started meanwhile.
  void restartAtOnMainThread(double seconds);

  // MovieDemuxThread.cpp
  void movieDecoderThread();
  bool openInput();
  bool chooseStreams();
  bool openDecoders();
  // Reads, routes and seeks until the engine stops; the input stays open after its end, so that
  // a seek then is carried out as any other.
  void readPackets();
  // The reader holds: a decoder has all the read-ahead it may have.
  bool packetQueuesFull() const;
  bool videoSideFull() const;
  bool audioSideFull() const;
  // A side that has nothing while the reader holds for the other (its stream starts later, or
  // lies later in the file), or that has played out everything: the other starts without it.
  bool videoComesLater() const;
  bool audioComesLater() const;
  // Both decoders have played out the input's end and the start gate never opened: playback
  // ends without anything presented.
  bool nothingToPresent();
  void routePacket(std::shared_ptr<PacketData2> packet);
  void seekTo(double seconds);
  void startIfNeeded();
  // The start gate's two starts: the sound at a wall-clock time (at once when it has come),
  // the display timer for a wall-clock time.
  void startSoundAt(double wallTime, double now);
  void startPicturesAt(double wallTime);
  // The pictures' clock while they run without the sound, which has not started yet; -1
  // otherwise.
  double picturesAheadOfTheSound() const;
  void resetWithMessage(int message, bool immediate);
  void waitForTheEnd();
  void endWithoutStarting();
  void closeInput();
  // MovieVideoThread.cpp
  bool openVideoDecoder();
  void videoDecoderThread();
  // A null packet drains the decoder at the end.
  void decodeVideoPacket(const AVPacket* packet, AVFrame* frame, std::shared_ptr<GeneratedImage2>& previous,
                         int& count);
  void queuePicture(AVFrame& frame, double time, std::shared_ptr<GeneratedImage2>& previous);
  // The shown size of pictures of `width` x `height` (of `frame`, once one is decoded).
  void noteShownSize(int width, int height, const AVFrame* frame);
  // The pictures waiting for the display go, their places back to the pool.
  void returnDecodedPictures();
  // MovieDisplay.cpp
  void handleMovieTimer();
  // No picture was waiting: the display looks again once the video thread queues one, a decoder
  // takes the last packet queued, or `look` seconds have passed (main thread).
  void waitForPicture(double look);
  void stopWaitingForPicture();
  // Main thread: what the display waited for may have come.
  void pictureMayHaveCome();
  // From a worker thread: the display is woken if it waits.
  void wakeWaitingDisplay();
  // From the video thread: `image` goes to the display.
  void handOverPicture(std::shared_ptr<GeneratedImage2> image);
  // Main thread, while paused after a seek: shows the first picture of the new place, once
  // decoded, leaving it queued for the resume.
  void showPictureWhilePaused();
  // From a decoder thread, after it took an item from `queue`: the input may have run dry.
  template <class Item>
  void packetTaken(const MessageQueue<Item>& queue) {
    if (queue.length() == 0) wakeWaitingDisplay();
  }
  // The next decoded picture of the current run, those of an earlier one going back unseen;
  // nullptr when none waits.
  std::shared_ptr<GeneratedImage2> nextDecodedPicture();
  // Main thread: the display is done with `image`. Its planes go back to the decoder on the
  // picture releaser's thread: that takes the decoder's buffer lock, which a decoding thread may
  // hold for as long as the machine keeps it from running.
  void letGo(std::shared_ptr<GeneratedImage2> image);
  // Main thread: the last picture has been shown, or the last sound played. Playback finishes
  // once every side that presents something has ended, so that a still picture or a slideshow
  // keeps its sound to the end and a short sound track does not cut the pictures.
  void presentationEnded();
  // Starts the audio queue once the time the start gate set for it has come.
  void startDelayedSound();
  // Starts the audio queue if `start` is still the time set for it.
  void startSoundSetFor(double start);
  void startSoundUnlessPaused();
  // A timer for startSoundSetFor() at the time the start gate set, if it set one.
  void scheduleDelayedSound();
  void drawPicture(const std::shared_ptr<PictureData>& picture);
  // Writes the preview from the picture the view shows, once it has one read back.
  void savePreview(const YUVRGBGLView& view);
  // MovieRebuffering.cpp (main thread)
  // The pictures found none waiting because the input ran dry before its end: no packets wait.
  bool inputRanDry() const;
  void startRebuffering();
  bool bufferedEnough() const;
  void endRebuffering();
  // MovieAudioThread.cpp
  bool openAudioDecoder();
  bool createAudioQueue();
  void audioDecoderThread();
  // A null packet drains the decoder at the end.
  void decodeAudioPacket(const AVPacket* packet, AVFrame* frame, std::uint32_t& fill);
  // The frame as 16-bit stereo: its own samples, or converted into `converted`.
  const std::uint8_t* stereoSamples(const AVFrame& frame, int& outputFrames);
  bool queueSound(const std::uint8_t* bytes, std::size_t size, double stamp, std::uint32_t& fill);
  bool takeFreeAudioBuffer();
  void enqueueCurrentAudioBuffer(std::uint32_t size, double stamp);
  void finishAudio(std::uint32_t fill);
  void movieAudioOutputCallback(platform::AudioQueueBuffer* buffer);
  void disposeAudioQueue();
  // MovieSubtitleThread.cpp
  void subtitleDecoderThread();

  // Main-thread hops that never wait and do nothing once the engine is gone.
  void onMainThread(void (MovieDecoder2::*operation)());
  void tellDelegate(void (MoviePlayerDisplayProtocol::*call)(QMControlProtocol&));

  std::string filePath_;
  // The file's picture buffers (main thread), and those the run's video decoder draws into
  // (taken by play(), let go once the decoder is freed).
  std::shared_ptr<platform::DecoderPictureBuffers> pictureBuffers_ =
      std::make_shared<platform::DecoderPictureBuffers>();
  std::shared_ptr<platform::DecoderPictureBuffers> videoBuffers_;
  std::weak_ptr<MoviePlayerDisplayProtocol> delegate_;
  // Chosen on the main thread, read by the demultiplexer thread (which may still be starting
  // when a restart sets them again).
  std::atomic<int> currentMovieStream_ = 0;
  std::atomic<int> currentAudioStream_ = 0;
  std::atomic<int> currentSubtitleStream_ = -1;
  int frameSkip_ = -1;

  mutable std::mutex labelsMutex_;
  std::vector<std::string> videoStreams_, audioStreams_, subtitleStreams_;

  platform::StopSignal terminated_{true};  // raised while idle; ends the workers' pauses
  // Paused: the run and its threads are kept, the display timer and the sound held (set on the
  // main thread; the start gate starts nothing meanwhile).
  std::atomic<bool> paused_{false};
  // Seconds of pauses the start gate's start time has still to move by (resume()).
  std::atomic<double> pauseNotYetInGate_{0};
  double pausedAt_ = 0;
  // A seek while paused: the screen is to show the picture of the new place (main thread).
  bool showWhilePaused_ = false;
  // Main thread: a stopped run's workers are ending; play() was called meanwhile; where the
  // next play() starts.
  bool ending_ = false;
  bool playWhenEnded_ = false;
  double startAt_ = -1;  // -1: where the input begins
  // The wall-clock time the display timer is set for (main thread).
  double pictureDueAt_ = 0;
  // The display found no picture and waits (main thread); the same for the worker threads,
  // cleared by the one that wakes it.
  bool waitingForPicture_ = false;
  std::atomic<bool> displayWaits_{false};
  std::unique_ptr<platform::ConditionLock> movieThreadLock_;
  std::unique_ptr<platform::WorkerThread> movieDecoderThread_, videoDecoderThread_, audioDecoderThread_,
      subtitleDecoderThread_;
  // The thread that loads the graphics driver, when this decoder started it: the decoder's end
  // waits for it, so that no driver is still loading when the process exits.
  std::future<void> graphicsDriver_;
  std::atomic<bool> subtitleThreadDone_{false};
  // The input has been read to its end (until a seek); each decoder has given out all it held.
  std::atomic<bool> inputEnded_{false};
  std::atomic<bool> videoDrained_{false}, audioDrained_{false};

  std::unique_ptr<PacketQueue> videoPacketQueue_, audioPacketQueue_, subtitlePacketQueue_;
  // The bytes of the packets each decoder has still to decode; the time of the newest packet
  // routed to it.
  std::shared_ptr<std::atomic<std::int64_t>> videoBytesQueued_, audioBytesQueued_;
  std::atomic<double> newestVideoPacket_{0}, newestAudioPacket_{0};
  std::shared_ptr<PictureQueue> freeQueue_;
  std::shared_ptr<ThreadSafeQueue<std::shared_ptr<GeneratedImage2>>> decodedQueue_;
  std::shared_ptr<AudioBufferQueue> freeAudioQueue_;

  // Demultiplexer state.
  AVFormatContext* formatContext_ = nullptr;
  AVCodecContext* videoContext_ = nullptr;
  AVCodecContext* audioContext_ = nullptr;
  int subtitleCodecId_ = 0;
  int videoStream_ = -1, audioStream_ = -1, subtitleStream_ = -1;

  // Counts the starts and resets (seeks, ends); the video thread decodes for the one it has seen.
  std::atomic<unsigned> generation_{0};
  unsigned videoGeneration_ = 0;
  std::atomic<double> requestedSeekTime_{-1};
  std::atomic<double> currentPlaybackTime_{0};
  std::atomic<double> duration_{0};
  std::atomic<double> video_clock_{0}, audio_clock_{0}, display_clock_{0};
  std::atomic<double> firstPTS_{-1};
  std::atomic<double> referenceStartTime_{0};
  std::atomic<double> startPTS_{0};
  std::atomic<double> lastVideoPTS_{0}, lastAudioPTS_{0};
  std::atomic<bool> audioQueueStarted_{false}, videoQueueStarted_{false};
  std::mutex startGate_;
  // Where the side that started first began: its wall-clock time and movie time (start gate).
  double startedAtWall_ = 0, startedAtTime_ = 0;
  std::atomic<double> delay_{0.1};
  std::atomic<double> audioStartTime_{-1};
  // The time of the first sound queued since the start or the last reset; -1 for none yet.
  // Written by the audio thread only.
  std::atomic<double> firstSoundPTS_{-1};
  // A seek's target: the pictures and sound before it are decoded (from the key picture before
  // it) but not presented; the last picture before it stands in until the next one is due.
  std::atomic<double> showFrom_{-1};
  // The sides (pictures, sound) that have ended since the start or the last reset.
  std::atomic<int> endsReached_{0};
  // The first sound played since the start or the last reset has set the pictures' clock.
  std::atomic<bool> soundSynced_{false};
  std::atomic<int> width_{-1}, height_{-1};
  std::atomic<int> shownWidth_{-1}, shownHeight_{-1};
  // The turn the video stream asks for (set before the video thread starts), and the video
  // thread's turning of its pictures.
  platform::PictureTurn pictureTurn_;
  TurnedPicture turnedPicture_;
  // The pictures in the pool of this input (video thread; read by the rebuffering).
  std::atomic<int> picturePoolSize_{kPicturePoolSize};

  // Video: the picture held back until the next gives it its end; the display's conversion.
  std::unique_ptr<PictureCopier> displayConverter_;
  std::shared_ptr<PictureData> tempPicture_;
  platform::TimerHandle timer_;
  platform::TimerHandle soundTimer_;  // scheduleDelayedSound()
  // Both clocks stand still until enough is buffered, since the wall time noted (main thread).
  bool rebuffering_ = false;
  double rebufferedAt_ = 0;
  bool needGeneratePreview_ = false;
  std::unique_ptr<platform::SerialQueue> previewWriter_;
  // letGo(); made with the engine, so that no thread is started on the main thread as a run
  // starts or plays on.
  std::unique_ptr<platform::SerialQueue> pictureReleaser_ = std::make_unique<platform::SerialQueue>();
  double previewRandomTime_ = 0;

  // Audio: the queue and the buffer being filled.
  std::unique_ptr<platform::AudioQueue> audioQueue_;
  std::optional<MovieAudioBuffer> currentAudioBuffer_;
  // Indexed by the buffers' user data.
  std::array<SoundStamp, kAudioBufferCount> soundStamps_{};
  // Buffers handed to the audio queue and not yet handed back.
  std::atomic<int> soundBuffersQueued_{0};
  // Breaks of the sound heard (the queue's callback thread only).
  SoundBreakWatch soundBreaks_;
  // How long a rebuffering held the sound since the callback last looked; not a break.
  std::atomic<double> soundPausedFor_{0};
  // The generation the audio thread decodes for.
  unsigned audioGeneration_ = 0;
  SwrContext* resampler_ = nullptr;
  bool bNeedConversion_ = false;
  int convertedChannels_ = 0;
  int convertedFormat_ = -1;
  std::vector<std::uint8_t> converted_;
  double lastChunkStamp_ = 0;
  int outputSampleRate_ = 48000;
};

}  // namespace tandor
