#include "media/engine/MovieDecoder2.h"

#include "platform/audio/AudioSession.h"

extern "C" {
#include <libswresample/swresample.h>
}

namespace tandor {

std::shared_ptr<MovieDecoder2> MovieDecoder2::create() { return std::shared_ptr<MovieDecoder2>(new MovieDecoder2()); }

MovieDecoder2::~MovieDecoder2() {
  delegate_.reset();
  stop();
  if (movieDecoderThread_) movieDecoderThread_->join();
}

void MovieDecoder2::play() {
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
  movieDecoderThread_ = std::make_unique<platform::WorkerThread>();
  movieDecoderThread_->start([this] { movieDecoderThread(); });
}

void MovieDecoder2::stop() {
  stopMovieTimer();
  rebuffering_ = false;
  if (terminated_.isRaised()) return;
  terminated_.raise();
  if (movieThreadLock_) {
    movieThreadLock_->lockWhenCondition(0);
    movieThreadLock_->unlock();
  }
  if (movieDecoderThread_) movieDecoderThread_->join();
  disposeAudioQueue();
  setCurrentPlaybackTime(0);
  movieThreadLock_.reset();
  movieDecoderThread_.reset();
  decodedQueue_.reset();
  freeQueue_.reset();
  {
    std::lock_guard guard(lentMutex_);
    lent_.clear();
  }
  tempPicture_.reset();
  displayConverter_.reset();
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
  if (terminated_.isRaised()) return;
  double at = currentPlaybackTime();
  stop();
  setCurrentPlaybackTime(at);
}

void MovieDecoder2::restart() { restartAt(currentPlaybackTime()); }

void MovieDecoder2::restartAt(double seconds) {
  stop();
  setCurrentPlaybackTime(seconds);
  play();
}

void MovieDecoder2::setCurrentPlaybackTime(double seconds) {
  stopMovieTimer();
  // Idle, the next play() starts there; playing, the demultiplexer carries the seek out, also
  // once it has read the input to its end.
  requestedSeekTime_.store(seconds);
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
