#include "platform/media/MoviePlaybackRun.h"

#include "platform/media/DuePictures.h"
#include "platform/media/MediaAddress.h"
#include "platform/media/SubtitleSweep.h"
#include "platform/ui/Device.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

constexpr int kDefaultSampleRate = 48000;
constexpr int kStereoFrameBytes = 4;
// How far the sound's time stamps may stray from the count of the sound queued before they
// set the sound's clock anew.
constexpr double kSoundClockSlack = 0.1;
// How far the decoded pictures may be behind the display before the decoder skips the loop
// filter, and then the bidirectional pictures.
constexpr double kLoopFilterSkipBehind = 0.03;
constexpr double kBidirectionalSkipBehind = 0.3;

int interruptWhenStopping(void* stopping) { return static_cast<std::atomic<bool>*>(stopping)->load() ? 1 : 0; }

template <class Timed>
std::vector<double> timesOf(const std::deque<Timed>& waiting) {
  std::vector<double> times;
  times.reserve(waiting.size());
  for (const Timed& item : waiting) times.push_back(item.time);
  return times;
}

double frameTime(const AVFrame& frame, AVRational base) {
  std::int64_t stamp = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
  return stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(base);
}

}  // namespace

MoviePlaybackRun::MoviePlaybackRun(std::string contentURL, double startTime, Events events,
                                   std::shared_ptr<DecoderPictureBuffers> pictureBuffers)
    : contentURL_(std::move(contentURL)),
      pictureBuffers_(std::move(pictureBuffers)),
      startTime_(std::max(0.0, startTime)),
      events_(std::move(events)) {}

MoviePlaybackRun::~MoviePlaybackRun() {
  halt();
  join();
  close();
}

void MoviePlaybackRun::start() {
  std::lock_guard lock(threadsMutex_);
  // halt() sets stopping_ before the run is joined, so that a start after the join sees it.
  if (stopping_.load() || worker_.joinable()) return;
  worker_ = std::thread([this] { run(); });
  converter_ = std::thread([this] { convertPictures(); });
}

void MoviePlaybackRun::join() {
  std::lock_guard lock(threadsMutex_);
  if (worker_.joinable()) worker_.join();
  if (converter_.joinable()) converter_.join();
}

void MoviePlaybackRun::halt() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (audioQueue_) audioQueue_->pause();
  }
  changed_.notify_all();
}

void MoviePlaybackRun::run() {
  if (!open()) {
    if (!stopping_.load() && events_.failed) events_.failed();
    std::lock_guard lock(mutex_);
    ended_ = true;
    return;
  }
  {
    std::lock_guard lock(mutex_);
    picturesExpected_ = videoStream_ >= 0;
  }
  if (events_.opened) events_.opened(format_->duration > 0 ? static_cast<double>(format_->duration) / AV_TIME_BASE : 0);
  decodeLoop();
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    startClockIfReady();
  }
  changed_.notify_all();
}

bool MoviePlaybackRun::open() {
  format_ = avformat_alloc_context();
  if (!format_) return false;
  format_->interrupt_callback = {interruptWhenStopping, &stopping_};
  if (avformat_open_input(&format_, mediaInputOf(contentURL_).c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(format_, nullptr) < 0) return false;
  videoStream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  audioStream_ = soundLeftOut_ ? -1 : av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (videoStream_ >= 0 && (format_->streams[videoStream_]->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
    videoStream_ = -1;
  }
  if (videoStream_ >= 0 && !openDecoder(videoStream_, video_)) videoStream_ = -1;
  if (videoStream_ >= 0) {
    AVStream* stream = format_->streams[videoStream_];
    turn_ = turnOfStream(*stream);
    sampleAspect_ = av_guess_sample_aspect_ratio(format_, stream, nullptr);
  }
  if (audioStream_ >= 0 && !openDecoder(audioStream_, audio_)) audioStream_ = -1;
  subtitleStream_ = chooseSubtitleStream();
  if (subtitleStream_ >= 0)
    subtitleParser_.emplace(subtitleFormatOf(format_->streams[subtitleStream_]->codecpar->codec_id));
  if (audioStream_ >= 0 && !createAudioQueue(audio_->sample_rate > 0 ? audio_->sample_rate : kDefaultSampleRate)) {
    audioStream_ = -1;
  }
  if (videoStream_ < 0 && audioStream_ < 0) return false;
  if (startTime_ > 0) {
    av_seek_frame(format_, -1, static_cast<std::int64_t>(startTime_ * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
  }
  return true;
}

int MoviePlaybackRun::chooseSubtitleStream() const {
  int chosen = -1;
  for (unsigned i = 0; i < format_->nb_streams; ++i) {
    const AVStream* stream = format_->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE) continue;
    if (subtitleFormatOf(stream->codecpar->codec_id) == SubtitleFormat::Other) continue;
    if (stream->disposition & AV_DISPOSITION_DEFAULT) return static_cast<int>(i);
    if (chosen < 0) chosen = static_cast<int>(i);
  }
  return chosen;
}

void MoviePlaybackRun::readSubtitle(const AVPacket& packet) {
  std::string_view text(reinterpret_cast<const char*>(packet.data), static_cast<std::size_t>(std::max(packet.size, 0)));
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  const AVRational base = format_->streams[subtitleStream_]->time_base;
  const double start = packet.pts == AV_NOPTS_VALUE ? 0 : static_cast<double>(packet.pts) * av_q2d(base);
  const double end = start + static_cast<double>(packet.duration) * av_q2d(base);
  std::lock_guard lock(mutex_);
  subtitlesChanged_ |= subtitleParser_->processPacket(text, start, end, subtitles_);
}

std::optional<std::vector<std::string>> MoviePlaybackRun::subtitleChangedAt(double time) {
  std::lock_guard lock(mutex_);
  auto lines = sweepSubtitles(subtitles_, time, subtitlesChanged_);
  subtitlesChanged_ = false;
  return lines;
}

bool MoviePlaybackRun::openDecoder(int stream, AVCodecContext*& context) {
  const AVCodecParameters* parameters = format_->streams[stream]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return false;
  context = avcodec_alloc_context3(decoder);
  if (!context || avcodec_parameters_to_context(context, parameters) < 0) return false;
  // Pictures: a decoding thread for each processor the process may use, as one thread cannot
  // keep up with large pictures; no more, as the codec's own choice adds one, which on a busy
  // machine only takes turns with the converter and holds one more picture back. Sound: one, as
  // threads would only hold its frames back.
  const bool pictures = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
  context->thread_count = pictures ? Device::processorCount() : 1;
  context->thread_type = pictures ? FF_THREAD_FRAME | FF_THREAD_SLICE : 0;
  if (pictures) pictureBuffers_->attachTo(context);
  return avcodec_open2(context, decoder, nullptr) >= 0;
}

bool MoviePlaybackRun::createAudioQueue(int sampleRate) {
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, sampleRate, &audio_->ch_layout, audio_->sample_fmt,
                          audio_->sample_rate > 0 ? audio_->sample_rate : sampleRate, 0, nullptr) < 0 ||
      swr_init(resampler_) < 0) {
    return false;
  }
  outputRate_ = sampleRate;
  AudioStreamBasicDescription format;
  format.sampleRate = sampleRate;
  format.formatId = AudioFormatId::LinearPcm;
  format.framesPerPacket = 1;
  format.channelsPerFrame = 2;
  auto queue = AudioQueue::newOutput(
      format, [this](AudioQueueBuffer* buffer) { bufferHeard(buffer); }, nullptr);
  if (!queue) return false;
  std::lock_guard lock(mutex_);
  audioQueue_ = std::move(queue);
  for (int i = 0; i < kAudioBuffers; ++i) {
    if (auto* buffer = audioQueue_->allocateBuffer(kAudioBufferBytes)) {
      freeBuffers_.push_back(buffer);
      ++allocatedBuffers_;
    }
  }
  // The output opens now and plays as soon as the clock reaches the first sound.
  audioQueue_->prime();
  return allocatedBuffers_ > 0;
}

void MoviePlaybackRun::PacketsAhead::push(AVPacket* packet, double seconds) {
  packets.push_back({packet, seconds});
  bytes += packet->size;
}

AVPacket* MoviePlaybackRun::PacketsAhead::pop() {
  AVPacket* packet = packets.front().packet;
  packets.pop_front();
  bytes -= packet->size;
  return packet;
}

bool MoviePlaybackRun::PacketsAhead::full() const {
  return packets.size() >= kPacketsAhead || bytes >= kPacketBytesAhead ||
         (!packets.empty() && packets.back().time - packets.front().time >= kPacketSecondsAhead);
}

void MoviePlaybackRun::PacketsAhead::clear() {
  while (!packets.empty()) {
    AVPacket* packet = pop();
    av_packet_free(&packet);
  }
}

void MoviePlaybackRun::decodeLoop() {
  AVFrame* frame = av_frame_alloc();
  bool inputEnded = false;
  bool picturesDrained = !video_, soundDrained = !audio_;
  while (!stopping_.load()) {
    bool pictureRoom = false, soundRoom = false, soundWanting = false, allDecoded = false;
    {
      std::unique_lock lock(mutex_);
      // Held: neither decoder has room for what waits for it, and the packets read ahead are at
      // their bound (or the input has ended).
      const auto canGoOn = [&] {
        pictureRoom = !videoPackets_.packets.empty() && !picturesFull();
        // A free buffer besides the one being filled takes a packet's sound whole: the worker
        // never waits inside a packet while the pictures need it.
        soundRoom = !audioPackets_.packets.empty() && !freeBuffers_.empty();
        // The sound has room and no packet: reading on for it comes before the pictures, so that
        // a picture decoder that cannot keep up never leaves the sound to run dry.
        soundWanting = !soundDrained && audioStream_ >= 0 && audioPackets_.packets.empty() && !freeBuffers_.empty() &&
                       !inputEnded && !readerHeld_;
        allDecoded = picturesDrained && soundDrained;
        const bool drainDue = inputEnded && ((!picturesDrained && videoPackets_.packets.empty()) ||
                                             (!soundDrained && audioPackets_.packets.empty()));
        return pictureRoom || soundRoom || allDecoded || drainDue || (!inputEnded && !readerHeld_);
      };
      readerHeld_ = videoPackets_.full() || audioPackets_.full();
      waitUntilReady(lock, canGoOn);
    }
    if (stopping_.load() || allDecoded) break;
    // The sound first: it is cheap, and the clock follows it.
    if (soundRoom) decodePacket(audio_, audioPackets_, frame, &MoviePlaybackRun::receiveAudio);
    const bool decodePicture = pictureRoom && !soundRoom && !soundWanting;
    if (decodePicture) {
      skipWorkWhenBehind();
      decodePacket(video_, videoPackets_, frame, &MoviePlaybackRun::receiveVideo);
    }
    if (inputEnded) {
      // Each decoder gives out what it holds once its last packet is in: the other may still
      // wait for room, and the clock may wait for this one's first sound or picture.
      if (!picturesDrained && videoPackets_.packets.empty()) {
        avcodec_send_packet(video_, nullptr), receiveVideo(frame), flushPictureAtStart();
        picturesDrained = true;
      }
      if (!soundDrained && audioPackets_.packets.empty()) {
        avcodec_send_packet(audio_, nullptr), receiveAudio(frame);
        if (filling_ && filling_->audioDataByteSize > 0) enqueueFill();
        soundDrained = true;
      }
    }
    if (decodePicture || soundRoom || inputEnded) continue;
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_read_frame(format_, packet) < 0) {
      av_packet_free(&packet);
      inputEnded = true;
      continue;
    }
    const int stream = packet->stream_index;
    if (stream == subtitleStream_) readSubtitle(*packet);
    if (stream != videoStream_ && stream != audioStream_) {
      av_packet_free(&packet);
      continue;
    }
    const std::int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    const double time = stamp == AV_NOPTS_VALUE ? 0 : stamp * av_q2d(format_->streams[stream]->time_base);
    std::lock_guard lock(mutex_);
    (stream == videoStream_ ? videoPackets_ : audioPackets_).push(packet, time);
  }
  av_frame_free(&frame);
}

void MoviePlaybackRun::skipWorkWhenBehind() {
  double shownUpTo = 0;
  // The earliest picture decoded and not yet converted: a converter behind the display is as
  // late as a decoder behind it, and the work the decoder skips is what lets it catch up.
  double decodedUpTo = lastPictureTime_;
  {
    std::lock_guard lock(mutex_);
    shownUpTo = displayedUpTo_;
    if (!decoded_.empty()) decodedUpTo = std::min(decodedUpTo, decoded_.front().time);
  }
  // Behind the display, the decoder skips work so that a slow machine catches up: the loop
  // filter from about a picture behind, which costs no picture, and the bidirectional pictures
  // only when far behind. Skipping the pictures that none refers to as soon as a busy machine
  // falls a few pictures behind dropped half of them in a row each time (with B-pictures
  // between references), where the filter's share of the work catches up on its own. A machine
  // that keeps up decodes ahead of the display and skips nothing. Not before the start time: the
  // picture on screen there may be one that skipping would drop.
  const double behind = lastPictureTime_ > startTime_ ? shownUpTo - decodedUpTo : 0;
  video_->skip_loop_filter = behind > kLoopFilterSkipBehind ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
  video_->skip_frame = behind > kBidirectionalSkipBehind ? AVDISCARD_BIDIR : AVDISCARD_DEFAULT;
}

void MoviePlaybackRun::decodePacket(AVCodecContext* decoder, PacketsAhead& from, AVFrame* frame,
                                    void (MoviePlaybackRun::*receive)(AVFrame*)) {
  AVPacket* packet = nullptr;
  {
    std::lock_guard lock(mutex_);
    packet = from.pop();
  }
  // A packet the decoder refuses is passed over.
  if (avcodec_send_packet(decoder, packet) >= 0) (this->*receive)(frame);
  av_packet_free(&packet);
}

void MoviePlaybackRun::receiveVideo(AVFrame* frame) {
  while (!stopping_.load() && avcodec_receive_frame(video_, frame) >= 0) {
    const double time = frameTime(*frame, format_->streams[videoStream_]->time_base);
    if (time <= startTime_) {
      // Decoded only to reach the start: the latest one is what the screen shows there.
      if (!atStart_) atStart_ = av_frame_alloc();
      av_frame_unref(atStart_);
      if (atStart_ && av_frame_ref(atStart_, frame) < 0) av_frame_unref(atStart_);
      continue;
    }
    flushPictureAtStart();
    lastPictureTime_ = time;
    keepPicture(*frame, time);
  }
}

void MoviePlaybackRun::flushPictureAtStart() {
  if (!atStart_ || !atStart_->buf[0]) return;
  keepPicture(*atStart_, startTime_);
  av_frame_unref(atStart_);
}

void MoviePlaybackRun::keepPicture(const AVFrame& frame, double time) {
  AVFrame* reference = av_frame_clone(&frame);
  if (!reference) return;
  {
    std::lock_guard lock(mutex_);
    decoded_.push_back({time, reference});
  }
  changed_.notify_all();
}

bool MoviePlaybackRun::picturesFull() const {
  return pictures_.size() + decoded_.size() + (converting_ ? 1 : 0) >= kPicturesAhead;
}

void MoviePlaybackRun::startClockIfReady() {
  if (clockOrigin_) return;
  // A few pictures ahead before the clock starts, so that a decoder slow to warm up (a large
  // movie's first pictures) does not leave the first ones late; fewer when no more can come
  // before the clock runs (the run is full of them, or the worker waits with none left to
  // convert). No pictures while the packets read ahead of the sound fill the run: they start
  // later.
  const bool noMoreComing = workerWaiting_ && decoded_.empty() && !converting_;
  const bool picturesAhead =
      !pictures_.empty() &&
      (pictures_.back().time - pictures_.front().time >= kPicturesBeforeStart || picturesFull() || noMoreComing);
  const bool picturesReady = !picturesExpected_ || picturesAhead || ended_ ||
                             (readerHeld_ && videoPackets_.packets.empty() && decoded_.empty() && !converting_);
  // No sound before the pictures fill the run: it starts later, and joins at its own time.
  const bool soundReady =
      allocatedBuffers_ == 0 || firstSound_ || ended_ || (readerHeld_ && audioPackets_.packets.empty());
  if (!picturesReady || !soundReady) return;
  double from = firstSound_.value_or(startTime_);
  if (!pictures_.empty()) from = firstSound_ ? std::min(*firstSound_, pictures_.front().time) : pictures_.front().time;
  if (!firstSound_ && pictures_.empty()) return;
  clockFrom_ = from;
  clockOrigin_ = Clock::now();
  if (firstSound_) soundDue_ = *clockOrigin_ + seconds(*firstSound_ - from);
}

void MoviePlaybackRun::startSoundIfDue() {
  if (soundStarted_ || !soundDue_ || Clock::now() < *soundDue_) return;
  soundStarted_ = true;
  audioQueue_->start();
}

template <class Ready>
void MoviePlaybackRun::waitUntilReady(std::unique_lock<std::mutex>& lock, Ready ready) {
  while (true) {
    workerWaiting_ = !ready();
    startClockIfReady();
    startSoundIfDue();
    if (stopping_.load() || ready()) {
      workerWaiting_ = false;
      return;
    }
    if (soundDue_ && !soundStarted_) {
      Clock::waitUntil(changed_, lock, *soundDue_, [&] { return stopping_.load() || ready(); });
    } else {
      changed_.wait(lock, [&] { return stopping_.load() || ready(); });
    }
  }
}

void MoviePlaybackRun::setShownArea(Size pixels, ViewContentMode mode) {
  std::lock_guard lock(mutex_);
  shownArea_ = pixels;
  shownMode_ = mode;
}

void MoviePlaybackRun::convertPictures() {
  while (true) {
    DecodedPicture next{};
    Size area;
    ViewContentMode mode;
    ScreenImage spare;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stopping_.load() || !decoded_.empty(); });
      if (stopping_.load()) return;
      // Pictures decoded late, while a later one is due already by the clock, are never
      // converted: they would not be shown, and converting them would keep the next ones late
      // as well. On a machine that keeps up, none is due yet when it is decoded.
      const std::optional<double> clock = clockOrigin_ ? std::optional(clockPosition()) : std::nullopt;
      for (std::size_t late = latestDuePicture(timesOf(decoded_), clock).value_or(0); late > 0; --late) {
        av_frame_free(&decoded_.front().frame);
        decoded_.pop_front();
      }
      next = decoded_.front();
      decoded_.pop_front();
      converting_ = true;
      area = shownArea_;
      mode = shownMode_;
      if (!spares_.empty()) {
        spare = std::move(spares_.back());
        spares_.pop_back();
      }
    }
    ScreenImage picture = converted(*next.frame, area, mode, std::move(spare));
    av_frame_free(&next.frame);
    {
      std::lock_guard lock(mutex_);
      converting_ = false;
      if (!picture.isEmpty()) pictures_.push_back({next.time, std::move(picture)});
      startClockIfReady();
    }
    changed_.notify_all();
  }
}

ScreenImage MoviePlaybackRun::converted(const AVFrame& frame, Size area, ViewContentMode mode, ScreenImage into) {
  const AVRational aspect = sampleAspect_.num > 0 ? sampleAspect_ : frame.sample_aspect_ratio;
  const UprightSize upright = uprightSize(frame.width, frame.height, aspect, turn_);
  int width = upright.width, height = upright.height;
  if (area.width >= 1 && area.height >= 1) {
    const Rect shown = contentRect(mode, Size{static_cast<double>(width), static_cast<double>(height)},
                                   Rect(0, 0, area.width, area.height));
    width = std::max(1, static_cast<int>(std::lround(shown.width())));
    height = std::max(1, static_cast<int>(std::lround(shown.height())));
  }
  // Converted as the picture lies in the stream, then turned.
  const int scaledWidth = turn_.swapsSides() ? height : width;
  const int scaledHeight = turn_.swapsSides() ? width : height;
  const std::uint8_t* planes[3] = {frame.data[0], frame.data[1], frame.data[2]};
  const int* linesizes = frame.linesize;
  int planesWidth = frame.width, planesHeight = frame.height;
  if (!ScreenPictureConverter::readsFormat(frame.format)) {
    if (!planarAtShownSize(frame, scaledWidth, scaledHeight)) return {};
    for (int plane = 0; plane < 3; ++plane) planes[plane] = planar_[plane];
    linesizes = planarLinesize_;
    planesWidth = scaledWidth, planesHeight = scaledHeight;
  }
  ScreenImage& target = turn_.isNone() ? into : unturned_;
  if (!screenConverter_.convert(planes, linesizes, planesWidth, planesHeight, {}, scaledWidth, scaledHeight, target)) {
    return {};
  }
  if (turn_.isNone()) return into;
  into.width = width;
  into.height = height;
  into.opaque = true;
  into.pixels.resize(static_cast<std::size_t>(width) * height);
  turnPixels(reinterpret_cast<const std::uint8_t*>(unturned_.pixels.data()), scaledWidth * 4, scaledWidth, scaledHeight,
             4, turn_, reinterpret_cast<std::uint8_t*>(into.pixels.data()), width * 4);
  return into;
}

bool MoviePlaybackRun::planarAtShownSize(const AVFrame& frame, int width, int height) {
  scaler_ = sws_getCachedContext(scaler_, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                 height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return false;
  if (planarWidth_ != width || planarHeight_ != height) {
    av_freep(&planar_[0]);
    planarWidth_ = planarHeight_ = 0;
    if (av_image_alloc(planar_, planarLinesize_, width, height, AV_PIX_FMT_YUV420P, 64) < 0) return false;
    planarWidth_ = width;
    planarHeight_ = height;
  }
  sws_scale(scaler_, frame.data, frame.linesize, 0, frame.height, planar_, planarLinesize_);
  return true;
}

void MoviePlaybackRun::receiveAudio(AVFrame* frame) {
  std::vector<std::uint8_t> converted;
  while (!stopping_.load() && avcodec_receive_frame(audio_, frame) >= 0) {
    double time = frameTime(*frame, format_->streams[audioStream_]->time_base);
    double length = frame->sample_rate > 0 ? static_cast<double>(frame->nb_samples) / frame->sample_rate : 0;
    if (time + length <= startTime_) continue;
    int capacity = swr_get_out_samples(resampler_, frame->nb_samples);
    if (capacity <= 0) continue;
    converted.resize(static_cast<std::size_t>(capacity) * kStereoFrameBytes);
    std::uint8_t* out = converted.data();
    int frames = swr_convert(resampler_, &out, capacity, const_cast<const std::uint8_t**>(frame->extended_data),
                             frame->nb_samples);
    if (frames <= 0) continue;
    // The part of the frame before the start time (or before the clock, which started without
    // it) is cut off.
    const double floor = soundFloor();
    const long early = time < floor ? std::min<long>(frames, std::lround((floor - time) * outputRate_)) : 0;
    if (early >= frames) continue;
    time = std::max(time, floor);
    // The sound's own time stamps set its clock when they move away from the count of what was
    // queued (the first sound, or a gap in the stream).
    if (!soundClock_ || std::abs(*soundClock_ - time) > kSoundClockSlack) soundClock_ = time;
    if (!queueSound(converted.data() + early * kStereoFrameBytes,
                    static_cast<std::size_t>(frames - early) * kStereoFrameBytes)) {
      return;
    }
  }
}

double MoviePlaybackRun::soundFloor() {
  std::lock_guard lock(mutex_);
  if (!clockOrigin_ || soundStarted_) return startTime_;
  return std::max(startTime_, clockPosition());
}

bool MoviePlaybackRun::queueSound(const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (!filling_) {
      std::unique_lock lock(mutex_);
      waitUntilReady(lock, [this] { return !freeBuffers_.empty(); });
      if (stopping_.load()) return false;
      filling_ = freeBuffers_.back();
      freeBuffers_.pop_back();
      filling_->audioDataByteSize = 0;
    }
    std::size_t room = filling_->audioDataBytesCapacity() - filling_->audioDataByteSize;
    std::size_t part = std::min(room, size);
    std::memcpy(filling_->audioData.data() + filling_->audioDataByteSize, bytes, part);
    filling_->audioDataByteSize += static_cast<std::uint32_t>(part);
    *soundClock_ += static_cast<double>(part / kStereoFrameBytes) / outputRate_;
    bytes += part;
    size -= part;
    if (filling_->audioDataByteSize == filling_->audioDataBytesCapacity()) enqueueFill();
  }
  return true;
}

void MoviePlaybackRun::enqueueFill() {
  AudioQueueBuffer* buffer = filling_;
  filling_ = nullptr;
  const double end = soundClock_.value_or(startTime_);
  const double length = static_cast<double>(buffer->audioDataByteSize / kStereoFrameBytes) / outputRate_;
  buffer->userData = std::bit_cast<std::uint64_t>(end);
  {
    std::lock_guard lock(mutex_);
    // Noted before the queue can play it, so that its callback always finds it.
    queuedSounds_.push_back({queuedSeconds_, end - length, length});
    if (audioQueue_->enqueueBuffer(buffer)) {
      queuedSeconds_ += length;
      if (!firstSound_) {
        firstSound_ = end - length;
        // The clock already runs: the sound starts when it reaches the sound's time.
        if (clockOrigin_) soundDue_ = *clockOrigin_ + seconds(*firstSound_ - clockFrom_);
      }
      startClockIfReady();
      startSoundIfDue();
    } else {
      queuedSounds_.pop_back();
      freeBuffers_.push_back(buffer);
    }
  }
  changed_.notify_all();
}

void MoviePlaybackRun::bufferHeard(AudioQueueBuffer* buffer) {
  {
    std::lock_guard lock(mutex_);
    if (!queuedSounds_.empty()) queuedSounds_.pop_front();
    heardUntil_ = std::bit_cast<double>(buffer->userData);
    heardAt_ = Clock::now();
    freeBuffers_.push_back(buffer);
  }
  changed_.notify_all();
}

std::optional<double> MoviePlaybackRun::position() {
  std::lock_guard lock(mutex_);
  if (!clockOrigin_) return std::nullopt;
  startSoundIfDue();
  return clockPosition();
}

double MoviePlaybackRun::clockPosition() {
  const std::optional<double> heard = soundStarted_ ? audioQueue_->secondsHeard() : std::nullopt;
  // Until the output plays the sound, the clock runs by the time since it started. Once the
  // sound is due, it stops short of the sound's first time until the output begins to play it
  // (its thread may come late on a busy machine), so that the picture there does not come
  // before its sound; an output that has not begun within kSoundStartWait is not waited for.
  if (!heard && !heardUntil_) {
    const auto now = Clock::now();
    const double byTime = clockFrom_ + toSeconds(now - *clockOrigin_);
    if (soundStarted_ && now < *soundDue_ + seconds(kSoundStartWait)) {
      return std::min(byTime, std::nextafter(*firstSound_, -std::numeric_limits<double>::infinity()));
    }
    return byTime;
  }
  if (!queuedSounds_.empty()) {
    // The buffer that the output is playing now (the first one not wholly heard).
    const double at = heard.value_or(queuedSounds_.front().queueTime);
    for (const QueuedSound& sound : queuedSounds_) {
      if (at < sound.queueTime + sound.length) {
        return sound.movieTime + std::clamp(at - sound.queueTime, 0.0, sound.length);
      }
    }
    const QueuedSound& last = queuedSounds_.back();
    return last.movieTime + last.length;
  }
  // Nothing queued: the sound has run out for good at the end, or has a gap while the pictures
  // are ready (the pictures go on from there), or for now (a late network), and then the
  // pictures wait for it.
  const double elapsed = toSeconds(Clock::now() - heardAt_);
  return ended_ || readerHeld_ ? *heardUntil_ + elapsed : *heardUntil_;
}

std::optional<MoviePlaybackRun::TimedPicture> MoviePlaybackRun::takePictureDueAt(double time) {
  std::optional<TimedPicture> due;
  {
    std::lock_guard lock(mutex_);
    if (!clockOrigin_) return std::nullopt;
    displayedUpTo_ = std::max(displayedUpTo_, time);
    std::optional<std::size_t> latest = latestDuePicture(timesOf(pictures_), time);
    if (!latest) return std::nullopt;
    // The run's first picture is the place it starts at (a seek's, a resume's): shown however
    // late the display looks, not passed over for a later one.
    if (!pictureTaken_) latest = 0;
    pictureTaken_ = true;
    for (std::size_t passed = 0; passed < *latest; ++passed) {
      spares_.push_back(std::move(pictures_.front().picture));
      pictures_.pop_front();
    }
    due = std::move(pictures_.front());
    pictures_.pop_front();
  }
  changed_.notify_all();
  return due;
}

std::optional<double> MoviePlaybackRun::nextPictureTime() {
  std::lock_guard lock(mutex_);
  if (pictures_.empty()) return std::nullopt;
  return pictures_.front().time;
}

bool MoviePlaybackRun::picturesPending() {
  std::lock_guard lock(mutex_);
  return !pictures_.empty() || !decoded_.empty() || converting_;
}

void MoviePlaybackRun::giveBack(ScreenImage picture) {
  if (picture.pixels.empty()) return;
  std::lock_guard lock(mutex_);
  spares_.push_back(std::move(picture));
}

bool MoviePlaybackRun::finished() {
  std::lock_guard lock(mutex_);
  return ended_ && pictures_.empty() && decoded_.empty() && !converting_ &&
         static_cast<int>(freeBuffers_.size()) + (filling_ ? 1 : 0) >= allocatedBuffers_;
}

void MoviePlaybackRun::close() {
  audioQueue_.reset();  // disposes at once: no callback after this
  av_frame_free(&atStart_);
  for (auto& waiting : decoded_) av_frame_free(&waiting.frame);
  videoPackets_.clear();
  audioPackets_.clear();
  decoded_.clear();
  sws_freeContext(scaler_);
  av_freep(&planar_[0]);
  swr_free(&resampler_);
  avcodec_free_context(&video_);
  avcodec_free_context(&audio_);
  avformat_close_input(&format_);
}

}  // namespace platform
