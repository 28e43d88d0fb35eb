/*
 * Plays queued buffers on a thread of its own, which decodes each one, changes its tempo if asked,
 * sends it to the output in pieces and hands the buffer back once its sound has been played or
 * dropped. The public methods change shared state under `mutex_`, and those the thread must act on
 * wake it or interrupt the piece playing. The decoder, the tempo filter and the frame counts
 * belong to the thread alone. A stop raises `generation_`, by which the thread knows that the
 * sound in its hands is void.
 */
#include "platform/audio/AudioQueue.h"

#include <algorithm>
#include <utility>

#include "platform/audio/PacketDecoder.h"
#include "platform/audio/TempoFilter.h"
#include "platform/foundation/RunLoop.h"

namespace platform {

// The callback lives apart from the queue so that calls already posted to a run loop can tell
// that the queue has been disposed of since.
struct AudioQueue::Callbacks {
  OutputCallback output;
};

std::unique_ptr<AudioQueue> AudioQueue::newOutput(const AudioStreamBasicDescription& format, OutputCallback callback,
                                                  RunLoop* callbackLoop, std::shared_ptr<AudioSink> sink) {
  PcmFormat own{static_cast<int>(format.sampleRate), static_cast<int>(format.channelsPerFrame)};
  // This decoder only shows whether the format can be decoded; the one that plays is made in
  // openOutput, when the output's real format is known.
  if (!PacketDecoder::create(format, own) || !sink) return nullptr;
  return std::unique_ptr<AudioQueue>(new AudioQueue(format, std::move(callback), callbackLoop, std::move(sink)));
}

AudioQueue::AudioQueue(const AudioStreamBasicDescription& format, OutputCallback callback, RunLoop* callbackLoop,
                       std::shared_ptr<AudioSink> sink)
    : format_(format),
      callbacks_(std::make_shared<Callbacks>(Callbacks{std::move(callback)})),
      callbackLoop_(callbackLoop),
      sink_(std::move(sink)) {
  // Started in the body, after every member has been initialised, because run() uses them at once.
  thread_ = std::thread([this] { run(); });
}

AudioQueue::~AudioQueue() {
  {
    std::lock_guard lock(mutex_);
    disposing_ = true;
    if (output_) output_->interrupt();
  }
  wake_.notify_all();
  // The interrupt above ends a piece in progress, so the join need not wait for it. A thread
  // cannot join itself, so the queue must not be destroyed from a callback made on its own thread.
  thread_.join();
  callbacks_.reset();
}

AudioQueueBuffer* AudioQueue::allocateBuffer(std::uint32_t capacity) {
  std::lock_guard lock(mutex_);
  buffers_.push_back(std::make_unique<AudioQueueBuffer>(capacity));
  return buffers_.back().get();
}

bool AudioQueue::freeBuffer(AudioQueueBuffer* buffer) {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(buffers_.begin(), buffers_.end(), [&](const auto& owned) { return owned.get() == buffer; });
  // A buffer leaves `queued_` when its turn comes but stays in `queuedSet_` while it plays or
  // awaits the tempo filter, so it cannot be freed under the thread.
  if (found == buffers_.end() || queuedSet_.contains(buffer)) return false;
  buffers_.erase(found);
  return true;
}

bool AudioQueue::enqueueBuffer(AudioQueueBuffer* buffer, std::span<const AudioStreamPacketDescription> packets) {
  {
    std::lock_guard lock(mutex_);
    bool owned = std::any_of(buffers_.begin(), buffers_.end(), [&](const auto& b) { return b.get() == buffer; });
    if (!owned || queuedSet_.contains(buffer) || buffer->audioDataByteSize > buffer->audioDataBytesCapacity()) {
      return false;
    }
    queuedSet_.insert(buffer);
    // The packet descriptions are copied, but the sound is not: the buffer's bytes must stay as
    // they are until it is handed back.
    queued_.push_back({buffer, {packets.begin(), packets.end()}});
  }
  wake_.notify_all();
  return true;
}

void AudioQueue::prime() {
  {
    std::lock_guard lock(mutex_);
    wantOutput_ = true;
  }
  wake_.notify_all();
}

void AudioQueue::start() {
  {
    std::lock_guard lock(mutex_);
    running_ = true;
    wantOutput_ = true;
    // Only a start after a pause owes the output a resume; the thread carries it out just before
    // the next buffer plays.
    if (std::exchange(pausing_, false)) resumeOutput_ = true;
  }
  wake_.notify_all();
}

void AudioQueue::pause() {
  {
    std::lock_guard lock(mutex_);
    // A second pause must not move `pausedAt_`, from which cutShort works out how much of the
    // piece was heard.
    if (!running_) return;
    running_ = false;
    pausing_ = true;
    pausedAt_ = Clock::now();
    // The piece playing stops at once; the queue's thread keeps what was not heard.
    if (output_) output_->interrupt();
  }
  wake_.notify_all();
}

void AudioQueue::stop() {
  {
    std::lock_guard lock(mutex_);
    running_ = false;
    pausing_ = false;
    // The buffer playing now is no longer in `queued_`; the thread sees the new generation, gives
    // up the rest of its sound and hands it back itself.
    ++generation_;
    resetPending_ = true;
    for (auto& entry : queued_) {
      completed_.push_back(entry.buffer);
      queuedSet_.erase(entry.buffer);
    }
    queued_.clear();
    if (output_) output_->interrupt();
  }
  wake_.notify_all();
}

bool AudioQueue::isRunning() const {
  std::lock_guard lock(mutex_);
  return running_;
}

void AudioQueue::setTimePitchEnabled(bool enabled) {
  std::lock_guard lock(mutex_);
  timePitch_ = enabled;
}

void AudioQueue::setPlaybackRate(double rate) {
  std::lock_guard lock(mutex_);
  // Play reads the rate afresh for each piece, so a change is heard from the next piece on, and
  // only while time pitch is enabled.
  rate_ = std::clamp(rate, 0.5, 2.0);
}

double AudioQueue::playbackRate() const {
  std::lock_guard lock(mutex_);
  return rate_;
}

void AudioQueue::setDecodeBufferFrames(std::uint32_t frames) {
  std::lock_guard lock(mutex_);
  // Play advances by this many frames at a time, so a size of 0 would never reach the end of a
  // buffer.
  decodeBufferFrames_ = std::max<std::uint32_t>(frames, 64);
}

// Does one job per pass and then starts over, because the state may have changed whenever the lock
// was released.
void AudioQueue::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    deliverCompleted(lock);
    if (disposing_) return;
    // A stop hands back the buffers whose sound the tempo change still held.
    if (!awaiting_.empty() && awaitingGeneration_ != generation_) handBackAwaiting();
    if (wantOutput_ && !output_) {
      openOutput(lock);
      continue;
    }
    if (running_ && !queued_.empty() && output_) {
      Queued entry = std::move(queued_.front());
      queued_.pop_front();
      std::uint64_t generation = generation_;
      outputDry_ = false;
      // A stop leaves the reset to this point, since only the thread may touch the decoder, filter
      // and counts. It also undoes the interrupt before new sound is played.
      if (std::exchange(resetPending_, false)) {
        if (decoder_) decoder_->reset();
        tempo_.reset();
        framesExpected_ = framesPlayed_ = 0;
        heardSeconds_.reset();
        pieceSeconds_ = 0;
        output_->resume();
      }
      if (std::exchange(resumeOutput_, false)) output_->resume();
      lock.unlock();
      const Played played = play(entry, generation);
      lock.lock();
      // Play has already put the unheard rest back at the front of `queued_`, so the buffer is not
      // finished.
      if (played == Played::Paused) continue;
      // The buffer is due back when the played count reaches the count expected so far. At rate
      // 2.0 a first buffer of 4000 frames is due at 2000; if the filter has given out only 1800,
      // it waits here.
      awaiting_.push_back({entry.buffer, framesExpected_});
      awaitingGeneration_ = generation;
      handBackPlayed();
      continue;
    }
    if (running_ && output_ && !outputDry_) {
      // Nothing more to play for now: what the tempo change holds back is played out, and with
      // it the last buffers.
      outputDry_ = true;
      lock.unlock();
      playTail();
      lock.lock();
      handBackAwaiting();
      output_->ranDry();
      continue;
    }
    // Buffers completed since the top of this pass, for instance by a stop during the callbacks,
    // are delivered before the thread sleeps.
    if (!completed_.empty()) continue;
    wake_.wait(lock);
  }
}

void AudioQueue::handBackPlayed() {
  // Half a frame of slack for the rounding of the expected count.
  while (!awaiting_.empty() && awaiting_.front().playedAtFrame <= framesPlayed_ + 0.5) {
    completed_.push_back(awaiting_.front().buffer);
    queuedSet_.erase(awaiting_.front().buffer);
    awaiting_.pop_front();
  }
}

// Hands back everything regardless of the counts, for sound that was dropped or has been played to
// its tail.
void AudioQueue::handBackAwaiting() {
  for (const auto& waiting : awaiting_) {
    completed_.push_back(waiting.buffer);
    queuedSet_.erase(waiting.buffer);
  }
  awaiting_.clear();
}

void AudioQueue::deliverCompleted(std::unique_lock<std::mutex>& lock) {
  if (completed_.empty() || disposing_) return;
  auto done = std::move(completed_);
  completed_.clear();
  // The lock is released so that a callback can call back into the queue, such as to enqueue the
  // buffer again, without deadlock.
  lock.unlock();
  for (AudioQueueBuffer* buffer : done) {
    if (callbackLoop_) {
      callbackLoop_->performOnMainThread([weak = std::weak_ptr<Callbacks>(callbacks_), buffer] {
        if (auto callbacks = weak.lock()) callbacks->output(buffer);
      });
    } else {
      callbacks_->output(buffer);
    }
  }
  lock.lock();
}

void AudioQueue::openOutput(std::unique_lock<std::mutex>& lock) {
  // Opening happens without the lock, so callers are not held up by it; the decoder comes second
  // because it needs the output's format.
  lock.unlock();
  auto output = sink_->openOutput({static_cast<int>(format_.sampleRate), static_cast<int>(format_.channelsPerFrame)});
  auto decoder = PacketDecoder::create(format_, output->format());
  lock.lock();
  decoder_ = std::move(decoder);
  output_ = std::move(output);
  // Whatever was asked before the output existed applies to it now.
  if (disposing_ || resetPending_) output_->interrupt();
}

// Decodes the whole buffer first, then plays it in pieces, checking for a stop or pause before
// each. An output that refuses or breaks off a piece leads to cutShort, which tells the two apart.
AudioQueue::Played AudioQueue::play(const Queued& entry, std::uint64_t generation) {
  const auto channels = static_cast<std::size_t>(output_->format().channels);
  std::vector<std::int16_t> sound;
  if (entry.held) {
    // Held by a pause: what had gone through the tempo change plays first, as it is.
    sound = entry.held->sound;
    const std::span<const std::int16_t> output(entry.held->output);
    if (!output.empty()) {
      {
        std::lock_guard lock(mutex_);
        if (generation != generation_ || disposing_) return Played::Stopped;
        if (!running_) {
          holdRest(entry, output, sound);
          return Played::Paused;
        }
      }
      notePieceStarting(static_cast<double>(output.size() / channels));
      if (!output_->play(output)) return cutShort(entry, generation, output, sound);
      // These frames were added to the expected count before the pause, so only the played count
      // grows.
      framesPlayed_ += static_cast<double>(output.size() / channels);
    }
  } else {
    std::span<const std::uint8_t> bytes(entry.buffer->audioData.data(), entry.buffer->audioDataByteSize);
    if (decoder_) decoder_->decode(bytes, entry.packets, sound);
  }

  std::vector<std::int16_t> piece;
  for (std::size_t at = 0; at < sound.size();) {
    double rate;
    std::size_t pieceSamples;
    {
      std::unique_lock lock(mutex_);
      if (generation != generation_ || disposing_) return Played::Stopped;
      if (!running_) {
        holdRest(entry, {}, std::span<const std::int16_t>(sound).subspan(at));
        return Played::Paused;
      }
      rate = timePitch_ ? rate_ : 1.0;
      pieceSamples = decodeBufferFrames_ * channels;
      // Earlier buffers whose sound the tempo change held back have now been heard.
      handBackPlayed();
      deliverCompleted(lock);
    }
    auto part = std::span<const std::int16_t>(sound).subspan(at, std::min(pieceSamples, sound.size() - at));
    at += part.size();
    double expectedBefore = framesExpected_;
    // The expected count is in output frames: 1000 frames at rate 2.0 add 500.
    framesExpected_ += static_cast<double>(part.size() / channels) / rate;
    piece.clear();
    bool drained = applyTempo(rate, part, piece);
    const double pieceFrames = static_cast<double>(piece.size() / channels);
    // Noted before playing, so that secondsHeard can follow the piece while it sounds. The piece
    // may be empty when the filter has kept all its input.
    notePieceStarting(pieceFrames);
    if (!piece.empty() && !output_->play(piece)) {
      return cutShort(entry, generation, piece, std::span<const std::int16_t>(sound).subspan(at));
    }
    framesPlayed_ += pieceFrames;
    // A drained filter has given out all it had: the count of what was heard catches up with
    // what the earlier sound was expected to take, whatever the filter lost at its end.
    if (drained) framesPlayed_ = std::max(framesPlayed_, expectedBefore);
  }
  return Played::Out;
}

AudioQueue::Played AudioQueue::cutShort(const Queued& entry, std::uint64_t generation,
                                        std::span<const std::int16_t> piece, std::span<const std::int16_t> rest) {
  std::lock_guard lock(mutex_);
  if (generation != generation_ || disposing_) return Played::Stopped;
  // A pause: the piece was heard up to the moment of the pause, and the rest waits.
  const auto channels = static_cast<std::size_t>(output_->format().channels);
  const double rate = output_->format().sampleRate;
  const double playing = std::chrono::duration<double>(pausedAt_ - pieceStartedAt_).count();
  // Paused 0.125 s into a piece of 8192 frames at 48000 Hz, 6000 frames count as heard and 2192
  // are held. A pause that fell before the piece began gives a negative time, taken as 0.
  const auto heardFrames = std::min(static_cast<std::size_t>(std::max(0.0, playing) * rate), piece.size() / channels);
  framesPlayed_ += static_cast<double>(heardFrames);
  heardSeconds_ = framesPlayed_ / rate;
  // With no piece running, secondsHeard stands still during the pause.
  pieceSeconds_ = 0;
  holdRest(entry, piece.subspan(heardFrames * channels), rest);
  return Played::Paused;
}

// Needs `mutex_` held. `output` has been through the tempo change and `sound` has not; they are
// kept apart so that nothing is stretched twice.
void AudioQueue::holdRest(const Queued& entry, std::span<const std::int16_t> output,
                          std::span<const std::int16_t> sound) {
  auto held = std::make_shared<Queued::Held>();
  held->output.assign(output.begin(), output.end());
  held->sound.assign(sound.begin(), sound.end());
  queued_.push_front({entry.buffer, entry.packets, std::move(held)});
}

bool AudioQueue::applyTempo(double rate, std::span<const std::int16_t> sound, std::vector<std::int16_t>& out) {
  bool drained = false;
  if (tempo_ && tempo_->tempo() != rate) {
    // The old filter's remaining sound goes out ahead of the new sound, which keeps the order
    // across a change of rate.
    tempo_->drain(out);
    tempo_.reset();
    drained = true;
  }
  if (rate != 1.0 && !tempo_) tempo_ = TempoFilter::create(rate, output_->format());
  if (tempo_) {
    tempo_->process(sound, out);
  } else {
    out.insert(out.end(), sound.begin(), sound.end());
  }
  return drained;
}

void AudioQueue::playTail() {
  if (!tempo_) return;
  std::vector<std::int16_t> tail;
  tempo_->drain(tail);
  tempo_.reset();
  notePieceStarting(static_cast<double>(tail.size()) / output_->format().channels);
  // The played count is set rather than added to, so that frames the filter gained or lost do not
  // build up as an error.
  if (tail.empty() || output_->play(tail)) framesPlayed_ = framesExpected_;
  notePieceStarting(0);
}

// Takes the lock itself, so callers must not hold it, and must call it before adding the piece to
// `framesPlayed_`.
void AudioQueue::notePieceStarting(double frames) {
  const double rate = output_->format().sampleRate;
  std::lock_guard lock(mutex_);
  heardSeconds_ = framesPlayed_ / rate;
  pieceSeconds_ = frames / rate;
  pieceStartedAt_ = Clock::now();
}

std::optional<double> AudioQueue::secondsHeard() const {
  std::lock_guard lock(mutex_);
  if (!heardSeconds_) return std::nullopt;
  const double playing = std::chrono::duration<double>(Clock::now() - pieceStartedAt_).count();
  // With 3.0 s heard before a piece of 0.5 s, the answer is 3.2 after 0.2 s and stays at 3.5 once
  // the piece is over. These are seconds of output, after the tempo change.
  return *heardSeconds_ + std::clamp(playing, 0.0, pieceSeconds_);
}

}  // namespace platform
