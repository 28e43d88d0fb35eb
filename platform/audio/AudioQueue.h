#pragma once
// An output audio queue: the owner allocates buffers, fills them (MP3 packets with their
// descriptions, or interleaved 16-bit PCM) and enqueues them; once started, the queue's own
// thread decodes them in order, changes their tempo when asked (pitch kept), plays them to an
// output of its sink and hands each buffer back through the output callback once its sound has
// been played out. The tempo change holds some sound back; when the queue runs dry it plays
// that out too, so nothing enqueued is left unheard.
//
// Callbacks come on the run loop named at creation (through performOnMainThread), or on the
// queue's own thread when none is named. stop() is immediate: sound stops at once and every
// buffer queued or playing comes back through the callback. Destroying the queue disposes of
// it at once: buffers are freed and no callback comes after that. pause() holds the sound where
// it is, within the piece playing, and keeps every buffer; start() goes on from there.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <thread>
#include <vector>

#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSink.h"
#include "platform/foundation/Clock.h"

namespace platform {

class RunLoop;
class PacketDecoder;
class TempoFilter;

struct AudioQueueBuffer {
  explicit AudioQueueBuffer(std::uint32_t capacity) : audioData(capacity) {}
  std::uint32_t audioDataBytesCapacity() const { return static_cast<std::uint32_t>(audioData.size()); }

  std::vector<std::uint8_t> audioData;
  std::uint32_t audioDataByteSize = 0;
  std::uint64_t userData = 0;  // the owner's own
};

class AudioQueue {
 public:
  using OutputCallback = std::function<void(AudioQueueBuffer*)>;

  // nullptr when the format cannot be decoded.
  static std::unique_ptr<AudioQueue> newOutput(const AudioStreamBasicDescription& format, OutputCallback callback,
                                               RunLoop* callbackLoop,
                                               std::shared_ptr<AudioSink> sink = AudioSink::shared());
  ~AudioQueue();
  AudioQueue(const AudioQueue&) = delete;
  AudioQueue& operator=(const AudioQueue&) = delete;

  AudioQueueBuffer* allocateBuffer(std::uint32_t capacity);
  // False for a buffer of another queue or one still queued.
  bool freeBuffer(AudioQueueBuffer* buffer);
  // False (nothing queued) for a buffer of another queue, one already queued, or a byte size
  // beyond its capacity. The descriptions are copied.
  bool enqueueBuffer(AudioQueueBuffer* buffer, std::span<const AudioStreamPacketDescription> packets = {});

  // Opens the output ahead of start(), so that starting plays at once.
  void prime();
  void start();
  void pause();
  void stop();
  bool isRunning() const;

  // The playback rate applies only while time-pitch processing is enabled; pitch is kept.
  void setTimePitchEnabled(bool enabled);
  // Clamped to 0.5..2.0; takes effect from the next piece of decode-buffer size.
  void setPlaybackRate(double rate);
  double playbackRate() const;
  // Sound is played in pieces of this many frames (2048 unless set); a rate change or a stop
  // takes effect between pieces.
  void setDecodeBufferFrames(std::uint32_t frames);

  // From any thread: how many seconds of sound the output has played since the queue started
  // (or since its last stop), the piece playing now counted by the time it has been playing;
  // nullopt before the output has begun to play anything. A stalled output holds it still.
  std::optional<double> secondsHeard() const;

 private:
  struct Queued {
    AudioQueueBuffer* buffer;
    std::vector<AudioStreamPacketDescription> packets;
    // A buffer a pause cut short: what it had left, so that it goes on where it was held.
    struct Held {
      std::vector<std::int16_t> output;  // for the output as it is (past the tempo change)
      std::vector<std::int16_t> sound;   // decoded, not yet through the tempo change
    };
    std::shared_ptr<Held> held;
  };
  struct Callbacks;

  AudioQueue(const AudioStreamBasicDescription& format, OutputCallback callback, RunLoop* callbackLoop,
             std::shared_ptr<AudioSink> sink);
  void run();
  void deliverCompleted(std::unique_lock<std::mutex>& lock);
  void openOutput(std::unique_lock<std::mutex>& lock);
  enum class Played { Out, Stopped, Paused };
  // Returns early when a stop or a pause cuts the buffer short; a pause puts what is left back
  // at the head of the queue.
  Played play(const Queued& entry, std::uint64_t generation);
  // The output stopped inside `piece`, `rest` still to come: a pause keeps what was not heard.
  Played cutShort(const Queued& entry, std::uint64_t generation, std::span<const std::int16_t> piece,
                  std::span<const std::int16_t> rest);
  // Under the lock: the entry goes back to the head of the queue with what is left of it.
  void holdRest(const Queued& entry, std::span<const std::int16_t> output, std::span<const std::int16_t> sound);
  // True when a filter of another tempo was drained into `out` first.
  bool applyTempo(double rate, std::span<const std::int16_t> sound, std::vector<std::int16_t>& out);
  void playTail();
  // The queue's thread: the output is about to play `frames` more (0: nothing is playing).
  void notePieceStarting(double frames);
  // The queue's thread, under the lock: buffers whose sound has been played out go to the
  // callback; after a stop or a dry spell all of them do.
  void handBackPlayed();
  void handBackAwaiting();

  const AudioStreamBasicDescription format_;
  std::shared_ptr<Callbacks> callbacks_;
  RunLoop* callbackLoop_;
  std::shared_ptr<AudioSink> sink_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<std::unique_ptr<AudioQueueBuffer>> buffers_;
  std::set<AudioQueueBuffer*> queuedSet_;
  std::deque<Queued> queued_;
  std::vector<AudioQueueBuffer*> completed_;
  std::uint64_t generation_ = 0;  // counts stops
  bool running_ = false;
  bool wantOutput_ = false;
  bool resetPending_ = false;
  bool pausing_ = false;       // a pause has interrupted the output, which start() resumes
  bool resumeOutput_ = false;  // the queue's thread resumes the output before it plays on
  TimePoint pausedAt_;
  bool disposing_ = false;
  bool timePitch_ = false;
  double rate_ = 1.0;
  std::uint32_t decodeBufferFrames_ = 2048;
  // What secondsHeard() reads: the seconds played before the piece playing now, that piece's
  // length and when it began; `heardSeconds_` is unset before the first piece.
  std::optional<double> heardSeconds_;
  double pieceSeconds_ = 0;
  TimePoint pieceStartedAt_;

  // Used by the queue's thread only.
  std::unique_ptr<AudioOutput> output_;
  std::unique_ptr<PacketDecoder> decoder_;
  std::unique_ptr<TempoFilter> tempo_;
  bool outputDry_ = true;  // the output has been told that nothing more is coming
  // Buffers decoded and handed to the output whose sound is still held back by the tempo
  // change, each with the output frame count at which it will have been heard.
  struct Awaiting {
    AudioQueueBuffer* buffer;
    double playedAtFrame;
  };
  std::deque<Awaiting> awaiting_;
  std::uint64_t awaitingGeneration_ = 0;
  double framesExpected_ = 0;  // output frames that the sound decoded so far will take
  double framesPlayed_ = 0;    // output frames played

  std::thread thread_;
};

}  // namespace platform
