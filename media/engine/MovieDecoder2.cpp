#include "media/engine/MovieDecoder2.h"

#include "platform/audio/AudioSession.h"
#include "platform/foundation/FinishingDecoders.h"

#include <utility>

extern "C" {
#include <libswresample/swresample.h>
}

namespace tandor {

std::shared_ptr<MovieDecoder2> MovieDecoder2::create() { return std::shared_ptr<MovieDecoder2>(new MovieDecoder2()); }

MovieDecoder2::~MovieDecoder2() {
  // The last owner: no run is ending (an ending run holds the engine), so this one ends here.
  delegate_.reset();
  stopMovieTimer();
  terminated_.raise();
  if (movieDecoderThread_) movieDecoderThread_->join();
}

void MovieDecoder2::setFilePath(std::string path) {
  if (path != filePath_) pictureBuffers_ = std::make_shared<platform::DecoderPictureBuffers>();
  filePath_ = std::move(path);
}

void MovieDecoder2::play() {
  if (paused_.load()) {
    resume();
    return;
  }
  if (ending_) {
    // The stopped run's workers are still ending: this play starts once they have.
    playWhenEnded_ = true;
    return;
  }
  if (!terminated_.isRaised()) return;
  // A demultiplexer that ended without starting has finished or is about to.
  if (movieDecoderThread_) movieDecoderThread_->join();
  auto& session = platform::AudioSession::shared();
  session.setCategory(platform::AudioSessionCategory::Playback);
  session.setActive(true);
  terminated_.clear();
  // Reports still on their way from the last run are told apart from this one's.
  ++generation_;
  movieThreadLock_ = std::make_unique<platform::ConditionLock>(1);
  // Made here, before the threads, so that the main thread may look at them meanwhile.
  freeQueue_ = std::make_shared<PictureQueue>();
  freeAudioQueue_ = std::make_shared<AudioBufferQueue>();
  decodedQueue_ = std::make_shared<ThreadSafeQueue<std::shared_ptr<GeneratedImage2>>>();
  videoBuffers_ = pictureBuffers_;
  requestedSeekTime_ = std::exchange(startAt_, -1);
  movieDecoderThread_ = std::make_unique<platform::WorkerThread>();
  movieDecoderThread_->start([this] { movieDecoderThread(); });
}

void MovieDecoder2::stop() {
  stopMovieTimer();
  soundTimer_.stop();
  rebuffering_ = false;
  paused_ = false;
  playWhenEnded_ = false;
  if (terminated_.isRaised()) return;
  terminated_.raise();
  setCurrentPlaybackTime(0);
  // The workers see the stop at once and end. A thread of its own waits for every thread of the
  // run, so that the main thread never does (a worker may be in the middle of decoding a large
  // picture), and the program's end waits for it; then the run comes back here, where the rest
  // of its state goes. The hop holds the engine, so that its last release stays on the main
  // thread.
  ending_ = true;
  platform::FinishingDecoders::finish(nullptr, [self = shared_from_this()]() mutable {
    self->endRunThreads();
    auto& loop = platform::RunLoop::main();
    loop.performOnMainThread([self = std::move(self)] { self->runEnded(); });
  });
}

void MovieDecoder2::endRunThreads() {
  movieDecoderThread_->join();
  // No worker fills the sound any more, and the main thread leaves it alone while the run ends:
  // disposing of the queue ends its callback thread.
  disposeAudioQueue();
  // A graphics driver this run started loading has loaded, so that no thread is inside it as
  // the program ends.
  if (graphicsDriver_.valid()) graphicsDriver_.wait();
  // A preview being written is finished, and the writer's thread ends with it.
  previewWriter_.reset();
  // The pictures still waiting go back to the decoder here, not on the main thread.
  decodedQueue_->drain();
}

void MovieDecoder2::runEnded() {
  ending_ = false;
  movieThreadLock_.reset();
  movieDecoderThread_.reset();
  decodedQueue_.reset();
  freeQueue_.reset();
  tempPicture_.reset();
  displayConverter_.reset();
  if (std::exchange(playWhenEnded_, false)) play();
}

void MovieDecoder2::disposeAudioQueue() {
  if (!audioQueue_) return;
  // Disposing of the queue ends its callbacks and frees its buffers; the wrappers that pointed
  // at them go after it.
  audioQueue_.reset();
  if (freeAudioQueue_) freeAudioQueue_->flush();
  freeAudioQueue_.reset();
  currentAudioBuffer_.reset();
}

void MovieDecoder2::pause() {
  if (terminated_.isRaised() || paused_.load()) return;
  // The run holds where it is, its threads kept: they stop by themselves once the pools and
  // the read-ahead are full, and play() goes on with the picture after the one shown. A start
  // the gate is making meanwhile looks at the pause once more after it (startSoundAt).
  paused_ = true;
  pausedAt_ = platform::Clock::wallSeconds();
  stopMovieTimer();
  soundTimer_.stop();
  if (audioQueue_) audioQueue_->pause();
}

void MovieDecoder2::resume() {
  showWhilePaused_ = false;
  const double pausedFor = platform::Clock::wallSeconds() - pausedAt_;
  // Every clock stood still for as long. The main thread never waits for the start gate, which
  // a worker the machine keeps from running may hold: the clocks move by exchanges that a
  // worker's write of its own (a seek's reset, a start) wins, and the gate's own start time at
  // its next run.
  const auto moveOn = [pausedFor](std::atomic<double>& clock, auto isSet) {
    double value = clock.load();
    while (isSet(value) && !clock.compare_exchange_weak(value, value + pausedFor)) {
    }
  };
  moveOn(referenceStartTime_, [](double value) { return value != 0; });
  moveOn(audioStartTime_, [](double value) { return value >= 0; });
  pauseNotYetInGate_.fetch_add(pausedFor);
  pictureDueAt_ += pausedFor;
  paused_ = false;
  if (rebuffering_) rebufferedAt_ += pausedFor;
  soundPausedFor_.fetch_add(pausedFor);
  if (audioQueue_ && audioQueueStarted_ && audioStartTime_ < 0 && !rebuffering_) audioQueue_->start();
  scheduleDelayedSound();
  if (videoQueueStarted_) scheduleMovieTimer(std::max(0.0, pictureDueAt_ - platform::Clock::wallSeconds()));
  // A side that was to start during the pause starts at the gate's next run, which the
  // demultiplexer makes at least every tenth of a second.
}

void MovieDecoder2::restart() { restartAt(currentPlaybackTime()); }

void MovieDecoder2::restartAt(double seconds) {
  stop();
  setCurrentPlaybackTime(seconds);
  play();
}

void MovieDecoder2::setCurrentPlaybackTime(double seconds) {
  stopMovieTimer();
  // Idle (or while a stopped run ends), the next play() starts there; playing, the
  // demultiplexer carries the seek out, also once it has read the input to its end.
  if (terminated_.isRaised()) {
    startAt_ = seconds;
  } else {
    // Paused, the screen shows the new place as soon as its picture is decoded.
    showWhilePaused_ = paused_.load();
    requestedSeekTime_.store(seconds);
  }
}

double MovieDecoder2::duration() const {
  double d = duration_.load();
  return d > 0 ? d : 0;
}

std::vector<std::string> MovieDecoder2::videoStreams() const {
  std::lock_guard guard(labelsMutex_);
  return videoStreams_;
}

std::vector<std::string> MovieDecoder2::audioStreams() const {
  std::lock_guard guard(labelsMutex_);
  return audioStreams_;
}

std::vector<std::string> MovieDecoder2::subtitleStreams() const {
  std::lock_guard guard(labelsMutex_);
  return subtitleStreams_;
}

void MovieDecoder2::onMainThread(void (MovieDecoder2::*operation)()) {
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), operation] {
    if (auto self = weak.lock()) ((*self).*operation)();
  });
}

void MovieDecoder2::tellDelegate(void (MoviePlayerDisplayProtocol::*call)(QMControlProtocol&)) {
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), call] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) ((*delegate).*call)(*self);
  });
}

}  // namespace tandor
