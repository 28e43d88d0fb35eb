// The demultiplexer thread: opens the input, chooses the streams, opens the decoders, routes
// packets to the three decoder threads, carries out seeks, starts sound and pictures together
// and waits for the decoders at the end.
#include <algorithm>
#include <cstdlib>
#include <thread>

#include "common/CommonUtils.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "session/decoding/MediaLibrary.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace tandor {

namespace {

// Read errors other than the end of the input are retried this many times in a row, then the
// input counts as ended.
constexpr int kReadRetries = 50;
constexpr double kWaitSeconds = 0.1;
constexpr std::chrono::milliseconds kFullQueueLook{5};

bool endsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Formats whose pictures are cover art, never shown.
bool isSoundFormat(const char* name) {
  std::string_view n = name ? name : "";
  return n == "mp3" || n == "wma" || n == "mpa" || n == "wav";
}

// Asked by the media library while it waits on its input: a stop ends any read, connection or
// analysis at once, however the network behaves.
int interruptWhenStopped(void* terminated) {
  return static_cast<const platform::StopSignal*>(terminated)->isRaised() ? 1 : 0;
}

// Sound the engine leaves silent.
bool isSilencedCodec(AVCodecID id) {
  return id == AV_CODEC_ID_AC3 || id == AV_CODEC_ID_DTS || id == AV_CODEC_ID_MLP || id == AV_CODEC_ID_EAC3 ||
         id == AV_CODEC_ID_TRUEHD;
}

}  // namespace

void MovieDecoder2::movieDecoderThread() {
  referenceStartTime_ = 0;
  video_clock_ = 0;
  display_clock_ = 0;
  audio_clock_ = 0;
  lastVideoPTS_ = 0;
  lastAudioPTS_ = 0;
  newestVideoPacket_ = 0;
  newestAudioPacket_ = 0;
  inputEnded_ = false;
  showFrom_ = -1;
  endsReached_ = 0;
  soundSynced_ = false;
  soundPausedFor_ = 0;
  pauseNotYetInGate_ = 0;
  videoStream_ = audioStream_ = subtitleStream_ = -1;
  // A preview is made only beside a local file, and only once.
  needGeneratePreview_ = !filePath_.empty() && filePath_.front() == '/' &&
                         !std::filesystem::exists(CommonUtils::previewFilename(filePath_));
  previewRandomTime_ = (std::rand() % 50) / 10.0 + 5;

  MediaLibrary::setup();
  if (!openInput() || !chooseStreams() || !openDecoders()) {
    endWithoutStarting();
    return;
  }
  readPackets();
  waitForTheEnd();
}

bool MovieDecoder2::openInput() {
  formatContext_ = avformat_alloc_context();
  if (formatContext_ == nullptr) return false;
  formatContext_->interrupt_callback = {interruptWhenStopped, &terminated_};
  if (endsWith(filePath_, ".dts")) formatContext_->audio_codec_id = AV_CODEC_ID_DTS;
  if (endsWith(filePath_, ".ac3")) formatContext_->audio_codec_id = AV_CODEC_ID_AC3;
  // The path goes to the library as it is (UTF-8); "https://" stays encrypted.
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "analyzeduration", kAnalyzeDurationMicroseconds, 0);
  int opened = avformat_open_input(&formatContext_, filePath_.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (opened < 0) {
    formatContext_ = nullptr;  // freed by the library on failure
    platform::logInfo("MovieDecoder2: cannot open " + filePath_);
    return false;
  }
  formatContext_->max_analyze_duration = kAnalyzeDurationMicroseconds;
  if (avformat_find_stream_info(formatContext_, nullptr) < 0) {
    closeInput();
    return false;
  }
  return true;
}

bool MovieDecoder2::chooseStreams() {
  std::vector<std::string> videos, audios, subtitles{"No subtitles"};
  const bool soundFormat = isSoundFormat(formatContext_->iformat ? formatContext_->iformat->name : nullptr);
  for (unsigned i = 0; i < formatContext_->nb_streams; ++i) {
    const AVCodecParameters* parameters = formatContext_->streams[i]->codecpar;
    const int index = static_cast<int>(i);
    switch (parameters->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // Cover art attached to the file is no video stream: it has one picture and no time.
        if (formatContext_->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) break;
        if (static_cast<int>(videos.size()) == currentMovieStream_ && !soundFormat) videoStream_ = index;
        videos.push_back("Video stream " + std::to_string(videos.size() + 1));
        break;
      case AVMEDIA_TYPE_AUDIO:
        if (static_cast<int>(audios.size()) == currentAudioStream_ && !isSilencedCodec(parameters->codec_id)) {
          audioStream_ = index;
        }
        audios.push_back("Audio stream " + std::to_string(audios.size() + 1));
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        if (static_cast<int>(subtitles.size()) - 1 == currentSubtitleStream_) {
          subtitleStream_ = index;
          subtitleCodecId_ = parameters->codec_id;
        }
        subtitles.push_back("Subtitle stream " + std::to_string(subtitles.size()));
        break;
      default: break;
    }
  }
  {
    std::lock_guard guard(labelsMutex_);
    videoStreams_ = std::move(videos);
    audioStreams_ = std::move(audios);
    subtitleStreams_ = std::move(subtitles);
  }
  if (videoStream_ < 0 && audioStream_ < 0) {
    closeInput();
    return false;
  }
  return true;
}

bool MovieDecoder2::openDecoders() {
  duration_ = formatContext_->duration > 0 ? static_cast<double>(formatContext_->duration) / AV_TIME_BASE : 0;
  tellDelegate(&MoviePlayerDisplayProtocol::updateDuration);
  if ((videoStream_ >= 0 && !openVideoDecoder()) || (audioStream_ >= 0 && !openAudioDecoder())) {
    closeInput();
    return false;
  }
  audioQueueStarted_ = false;
  videoQueueStarted_ = false;
  delay_ = 0.1;
  tellDelegate(&MoviePlayerDisplayProtocol::movieStarted);
  subtitleThreadDone_ = false;
  videoDrained_ = audioDrained_ = false;
  videoBytesQueued_ = std::make_shared<std::atomic<std::int64_t>>(0);
  audioBytesQueued_ = std::make_shared<std::atomic<std::int64_t>>(0);
  if (audioStream_ >= 0) {
    audioPacketQueue_ = std::make_unique<PacketQueue>();
    audioDecoderThread_ = std::make_unique<platform::WorkerThread>();
    audioDecoderThread_->start([this] { audioDecoderThread(); });
  }
  if (videoStream_ >= 0) {
    videoPacketQueue_ = std::make_unique<PacketQueue>();
    videoDecoderThread_ = std::make_unique<platform::WorkerThread>();
    videoDecoderThread_->start([this] { videoDecoderThread(); });
  }
  if (subtitleStream_ >= 0) {
    subtitlePacketQueue_ = std::make_unique<PacketQueue>();
    subtitleDecoderThread_ = std::make_unique<platform::WorkerThread>();
    subtitleDecoderThread_->start([this] {
      subtitleDecoderThread();
      subtitleThreadDone_ = true;
    });
  }
  firstPTS_ = -1;
  audioStartTime_ = -1;
  return true;
}

void MovieDecoder2::readPackets() {
  int failures = 0;
  bool endReported = false;
  while (true) {
    if (terminated_.isRaised()) {
      resetWithMessage(QMMessage::kEnd, true);
      return;
    }
    if (requestedSeekTime_.load() >= 0) seekTo(requestedSeekTime_.load());
    if (inputEnded_.load()) {
      // Read to the end: the input stays open for a seek while the decoders play out.
      terminated_.sleepFor(platform::seconds(kWaitSeconds));
      startIfNeeded();
      if (!endReported && nothingToPresent()) {
        // Nothing was presented before the end, and nothing will be.
        endReported = true;
        onMainThread(&MovieDecoder2::stop);
        tellDelegate(&MoviePlayerDisplayProtocol::playbackFinished);
      }
      continue;
    }
    auto packet = std::make_shared<PacketData2>();
    int result = av_read_frame(formatContext_, packet->packet());
    if (result == AVERROR_EOF || (result < 0 && ++failures > kReadRetries)) {
      failures = 0;
      inputEnded_ = true;
      resetWithMessage(QMMessage::kDrain, false);
      continue;
    }
    if (result < 0) continue;
    failures = 0;
    if (!packet->duplicate()) continue;
    routePacket(std::move(packet));
    startIfNeeded();
    // Held while the read-ahead is full (until a seek or a stop), looking again soon: the
    // decoders take packets at their own pace, whatever the clock.
    while (packetQueuesFull() && requestedSeekTime_.load() < 0 && !terminated_.isRaised()) {
      std::this_thread::sleep_for(kFullQueueLook);
      startIfNeeded();
    }
  }
}

bool MovieDecoder2::packetQueuesFull() const {
  // Either side full holds the reader: reading on for the other would hold ever more of this
  // one (a sound track that starts minutes in, or lies after all the pictures in the file).
  // The start gate then starts the side that has data without the other.
  return videoSideFull() || audioSideFull();
}

bool MovieDecoder2::videoSideFull() const {
  return videoStream_ >= 0 &&
         (videoPacketQueue_->length() > kVideoPacketsFull || videoBytesQueued_->load() > kPacketBytesFull ||
          newestVideoPacket_.load() - video_clock_.load() > kReadAheadSeconds);
}

bool MovieDecoder2::audioSideFull() const {
  return audioStream_ >= 0 &&
         (audioPacketQueue_->length() >= kAudioPacketsFull || audioBytesQueued_->load() > kPacketBytesFull ||
          newestAudioPacket_.load() - audio_clock_.load() > kReadAheadSeconds);
}

bool MovieDecoder2::videoComesLater() const {
  return videoDrained_.load() || (videoPacketQueue_->length() == 0 && audioSideFull());
}

bool MovieDecoder2::audioComesLater() const {
  return audioDrained_.load() || (audioPacketQueue_->length() == 0 && videoSideFull());
}

bool MovieDecoder2::nothingToPresent() {
  const bool drained = (videoStream_ < 0 || videoDrained_.load()) && (audioStream_ < 0 || audioDrained_.load());
  if (!drained) return false;
  // A clip whose decoders finished between two runs of the gate still starts.
  startIfNeeded();
  return !audioQueueStarted_ && !videoQueueStarted_;
}

void MovieDecoder2::routePacket(std::shared_ptr<PacketData2> packet) {
  const AVPacket& read = *packet->packet();
  const int index = read.stream_index;
  const std::int64_t stamp = read.pts != AV_NOPTS_VALUE ? read.pts : read.dts;
  const double time =
      stamp == AV_NOPTS_VALUE ? -1 : static_cast<double>(stamp) * av_q2d(formatContext_->streams[index]->time_base);
  if (index == videoStream_) {
    if (time >= 0) newestVideoPacket_ = time;
    packet->countIn(videoBytesQueued_);
    videoPacketQueue_->enqueue(std::move(packet));
  } else if (index == audioStream_) {
    if (time >= 0) newestAudioPacket_ = time;
    packet->countIn(audioBytesQueued_);
    audioPacketQueue_->enqueue(std::move(packet));
  } else if (index == subtitleStream_) {
    subtitlePacketQueue_->enqueue(std::move(packet));
  }
}

void MovieDecoder2::seekTo(double seconds) {
  // The display timer is stopped by a hop that does not wait, so that a stop() waiting on the
  // main thread for this thread cannot deadlock with it.
  onMainThread(&MovieDecoder2::stopMovieTimer);
  const int seekStream = videoStream_ >= 0 ? videoStream_ : audioStream_;
  const AVRational base = formatContext_->streams[seekStream]->time_base;
  const auto target = static_cast<std::int64_t>(static_cast<float>(seconds) * static_cast<float>(base.den) /
                                                static_cast<float>(base.num));
  const bool anyFrame = videoContext_ != nullptr && videoContext_->codec_id == AV_CODEC_ID_THEORA;
  const bool sought =
      av_seek_frame(formatContext_, seekStream, target, anyFrame ? AVSEEK_FLAG_ANY : AVSEEK_FLAG_BACKWARD) >= 0;
  if (!sought && inputEnded_.load()) {
    // An input that cannot seek, read to its end: playback starts anew at the asked time.
    requestedSeekTime_ = -1;
    restartAtOnMainThread(seconds);
    return;
  }
  inputEnded_ = false;
  resetWithMessage(QMMessage::kFlush, true);
}

void MovieDecoder2::startDelayedSound() {
  const double start = audioStartTime_.load();
  if (start > 0 && platform::Clock::wallSeconds() > start) startSoundSetFor(start);
}

void MovieDecoder2::startSoundSetFor(double start) {
  if (!audioQueue_ || paused_.load()) return;
  // The demultiplexer, the display timer and the sound's own timer all look; only one starts
  // the queue, and only for the start that is still set.
  double expected = start;
  if (audioStartTime_.compare_exchange_strong(expected, -1)) startSoundUnlessPaused();
}

void MovieDecoder2::startSoundUnlessPaused() {
  audioQueue_->start();
  // A pause made on the main thread while a worker decided to start holds the sound again; the
  // resume starts it.
  if (paused_.load()) audioQueue_->pause();
}

void MovieDecoder2::startIfNeeded() {
  // Run by the demultiplexer and by both decoders as they hand on what they decoded, so that
  // the start does not wait for a read that the network holds up; one run at a time.
  std::lock_guard gate(startGate_);
  if (paused_.load()) return;
  startedAtWall_ += pauseNotYetInGate_.exchange(0);
  const double now = platform::Clock::wallSeconds();
  startDelayedSound();
  const bool hasVideo = videoStream_ >= 0, hasAudio = audioStream_ >= 0;
  // More than 0.1 s of pictures is decoded; or fewer will ever come (a still picture, or the
  // video ended), or the sound decoded is well past the first picture (a slideshow whose next
  // picture is seconds away): waiting longer would only hold the sound back.
  const bool picturesEnough = video_clock_ - firstPTS_ > kWaitSeconds || videoDrained_.load() ||
                              (hasAudio && audio_clock_ - firstPTS_ > 5 * kWaitSeconds);
  const bool videoReady = hasVideo && firstPTS_ != -1 && picturesEnough;
  const bool audioReady = hasAudio && audio_clock_ != 0 && delay_ < 0;
  const bool videoStarted = videoQueueStarted_, audioStarted = audioQueueStarted_;
  if (videoStarted || audioStarted) {
    // One side started without the other, which joins at its own time on the same clock.
    if (hasAudio && !audioStarted && audioReady)
      startSoundAt(startedAtWall_ + (firstSoundPTS_.load() - startedAtTime_), now);
    if (hasVideo && !videoStarted && videoReady) startPicturesAt(startedAtWall_ + (firstPTS_ - startedAtTime_));
    return;
  }
  const bool videoWaits = hasVideo && !videoReady;
  const bool audioWaits = hasAudio && !audioReady;
  if (!videoReady && !audioReady) return;
  if ((videoWaits && !videoComesLater()) || (audioWaits && !audioComesLater())) return;
  // The first picture's time minus that of the first sound queued: the side that comes first in
  // the file starts now, the other as much later. (The sound decoded but not yet queued, a part
  // of a chunk, is no part of what plays first.)
  const double firstSound = firstSoundPTS_.load();
  const double firstPicture = firstPTS_.load();
  startedAtWall_ = now;
  if (videoReady && audioReady && firstSound >= 0) {
    startedAtTime_ = std::min(firstPicture, firstSound);
  } else {
    startedAtTime_ = videoReady ? firstPicture : firstSound;
  }
  if (audioReady) startSoundAt(now + (firstSound - startedAtTime_), now);
  if (videoReady) startPicturesAt(now + (firstPicture - startedAtTime_));
}

double MovieDecoder2::picturesAheadOfTheSound() const {
  const double reference = referenceStartTime_.load();
  if (audioQueueStarted_.load() || !videoQueueStarted_.load() || reference == 0) return -1;
  return platform::Clock::wallSeconds() - reference + startPTS_.load();
}

void MovieDecoder2::startSoundAt(double wallTime, double now) {
  audioQueueStarted_ = true;
  if (wallTime <= now) {
    if (audioQueue_) startSoundUnlessPaused();
    return;
  }
  audioStartTime_ = wallTime;
  // Timed on the main thread as well as by the next look of the gate.
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this()] {
    if (auto self = weak.lock(); self && !self->terminated_.isRaised()) self->scheduleDelayedSound();
  });
}

void MovieDecoder2::startPicturesAt(double wallTime) {
  videoQueueStarted_ = true;
  // The timers are set on the main thread, from the times taken here, so that the hop's own
  // delay does not part the pictures from the sound.
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), wallTime] {
    auto self = weak.lock();
    if (!self || self->terminated_.isRaised()) return;
    self->rebuffering_ = false;
    // Paused meanwhile: the pause's end sets the timer.
    if (self->paused_.load()) {
      self->pictureDueAt_ = wallTime;
      return;
    }
    self->scheduleMovieTimer(std::max(0.0, wallTime - platform::Clock::wallSeconds()));
  });
}

void MovieDecoder2::scheduleDelayedSound() {
  const double start = audioStartTime_.load();
  if (start <= 0 || paused_.load()) return;
  // On time rather than at the next picture or the next look of the gate. A timer left from an
  // earlier start is replaced; one that fires after a stop finds another start set, or none.
  soundTimer_.start(std::max(0.0, start - platform::Clock::wallSeconds()), false, [weak = weak_from_this(), start] {
    if (auto self = weak.lock()) self->startSoundSetFor(start);
  });
}

void MovieDecoder2::resetWithMessage(int message, bool immediate) {
  if (immediate) {
    // Pictures the video thread finishes from now until it reads the message are dropped.
    ++generation_;
    // Emptying takes each queue's lock, so nothing is left behind.
    if (videoPacketQueue_) videoPacketQueue_->flush();
    if (audioPacketQueue_) audioPacketQueue_->flush();
    if (subtitlePacketQueue_) subtitlePacketQueue_->flush();
    returnDecodedPictures();
    if (audioQueue_) audioQueue_->stop();
    // The clocks move to a pending seek's time; an end with none leaves the position as it is.
    const double at = requestedSeekTime_.load();
    if (at >= 0) {
      currentPlaybackTime_ = at;
      video_clock_ = at;
      audio_clock_ = at;
      display_clock_ = at;
    }
    if (at >= 0) showFrom_ = at;
    if (at >= 0) newestVideoPacket_ = at, newestAudioPacket_ = at;
    audioStartTime_ = -1;
    requestedSeekTime_ = -1;
    endsReached_ = 0;
    soundSynced_ = false;
    soundPausedFor_ = 0;
    lastVideoPTS_ = 0;
    lastAudioPTS_ = 0;
    firstPTS_ = -1;
    audioQueueStarted_ = false;
    videoQueueStarted_ = false;
    delay_ = 0.1;
  }
  const QMMessage item{message};
  if (videoPacketQueue_) videoPacketQueue_->enqueue(item);
  if (audioPacketQueue_) audioPacketQueue_->enqueue(item);
  if (!immediate) return;
  if (subtitlePacketQueue_) subtitlePacketQueue_->enqueue(item);
  if (audioStream_ >= 0) freeAudioQueue_->enqueue(item);
  if (videoStream_ >= 0) freeQueue_->enqueue(item);
}

void MovieDecoder2::waitForTheEnd() {
  // Stopping: the decoders have their end messages and finish without the clock.
  if (audioDecoderThread_) audioDecoderThread_->join();
  if (videoDecoderThread_) videoDecoderThread_->join();
  while (subtitleDecoderThread_ && !subtitleThreadDone_.load()) {
    subtitlePacketQueue_->enqueue(QMMessage{QMMessage::kEnd});
    if (!terminated_.sleepFor(platform::seconds(kWaitSeconds))) subtitleDecoderThread_->join();
  }
  audioDecoderThread_.reset();
  videoDecoderThread_.reset();
  subtitleDecoderThread_.reset();
  videoPacketQueue_.reset();
  audioPacketQueue_.reset();
  subtitlePacketQueue_.reset();
  closeInput();
  movieThreadLock_->unlockWithCondition(0);
}

void MovieDecoder2::restartAtOnMainThread(double seconds) {
  // A stop, play or seek made meanwhile has started another run, which this one must not undo.
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), seconds, generation = generation_.load()] {
    auto self = weak.lock();
    if (self && !self->terminated_.isRaised() && self->generation_.load() == generation) self->restartAt(seconds);
  });
}

void MovieDecoder2::endWithoutStarting() {
  // The engine is idle again: isPlaying answers NO and play() tries anew. A stop that cut the
  // opening short reports no finish.
  const bool stopped = terminated_.isRaised();
  terminated_.raise();
  if (!stopped) tellDelegate(&MoviePlayerDisplayProtocol::playbackFinished);
  movieThreadLock_->unlockWithCondition(0);
}

void MovieDecoder2::closeInput() {
  avcodec_free_context(&videoContext_);
  videoBuffers_.reset();
  avcodec_free_context(&audioContext_);
  avformat_close_input(&formatContext_);
  width_ = -1;
  height_ = -1;
  shownWidth_ = -1;
  shownHeight_ = -1;
}

}  // namespace tandor
