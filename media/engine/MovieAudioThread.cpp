// The audio thread: decodes packets, converts the sound to 16-bit stereo where needed and fills
// the audio queue's buffers in fixed chunks; the queue's callback recycles the buffers, reports
// the position of sound-only files, ends them, and moves the picture timing towards the sound.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "media/engine/MovieDecoder2.h"
#include "media/engine/PictureSoundCorrection.h"
#include "platform/foundation/Clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

namespace tandor {

namespace {

constexpr int kBytesPerFrame = 4;  // 16-bit stereo

}  // namespace

bool MovieDecoder2::openAudioDecoder() {
  const AVStream* stream = formatContext_->streams[audioStream_];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return false;
  audioContext_ = avcodec_alloc_context3(codec);
  if (audioContext_ == nullptr || avcodec_parameters_to_context(audioContext_, stream->codecpar) < 0) return false;
  audioContext_->thread_count = 1;
  if (audioContext_->ch_layout.nb_channels < 1) av_channel_layout_default(&audioContext_->ch_layout, 2);
  if (audioContext_->sample_rate < 1) audioContext_->sample_rate = 48000;
  audioContext_->request_sample_fmt = AV_SAMPLE_FMT_S16;
  avcodec_open2(audioContext_, codec, nullptr);  // a failure leaves the file silent
  outputSampleRate_ = audioContext_->sample_rate > 0 ? audioContext_->sample_rate : 48000;
  return createAudioQueue();
}

bool MovieDecoder2::createAudioQueue() {
  platform::AudioStreamBasicDescription format;
  format.sampleRate = outputSampleRate_;
  format.formatId = platform::AudioFormatId::LinearPcm;
  format.framesPerPacket = 1;
  format.channelsPerFrame = 2;
  // Callbacks come on the queue's own thread.
  audioQueue_ = platform::AudioQueue::newOutput(
      format, [this](platform::AudioQueueBuffer* buffer) { movieAudioOutputCallback(buffer); }, nullptr);
  if (!audioQueue_) return false;
  // The output opens now, so that the sound starts at once when the start gate starts the queue.
  audioQueue_->prime();
  currentAudioBuffer_.reset();
  soundBuffersQueued_ = 0;
  for (int i = 0; i < kAudioBufferCount; ++i) {
    auto* buffer = audioQueue_->allocateBuffer(kAudioBufferBytes);
    if (buffer == nullptr) continue;
    buffer->userData = static_cast<std::uint64_t>(i);
    freeAudioQueue_->enqueue(MovieAudioBuffer{buffer});
  }
  return true;
}

void MovieDecoder2::audioDecoderThread() {
  AVFrame* frame = av_frame_alloc();
  convertedChannels_ = 0;
  convertedFormat_ = -1;
  std::uint32_t fill = 0;
  audioGeneration_ = generation_.load();
  firstSoundPTS_ = -1;
  while (auto item = audioPacketQueue_->dequeue()) {
    packetTaken(*audioPacketQueue_);
    const auto* message = std::get_if<QMMessage>(&*item);
    if (!message) {
      decodeAudioPacket(std::get<0>(*item)->packet(), frame, fill);
      continue;
    }
    if (message->message == QMMessage::kEnd) break;
    if (message->message == QMMessage::kDrain) {
      // As for pictures: a drain that a seek has overtaken is void. Otherwise what the decoder
      // holds plays out, and the end buffer (which ends a sound-only file) follows it.
      if (audioGeneration_ != generation_.load()) continue;
      decodeAudioPacket(nullptr, frame, fill);
      finishAudio(fill);
      fill = 0;
      audioDrained_ = true;
      continue;
    }
    audioGeneration_ = generation_.load();
    // The partly filled chunk holds sound from before the seek: it is dropped.
    avcodec_flush_buffers(audioContext_);
    fill = 0;
    firstSoundPTS_ = -1;
    audioDrained_ = false;
  }
  av_frame_free(&frame);
  swr_free(&resampler_);
  converted_.clear();
}

void MovieDecoder2::decodeAudioPacket(const AVPacket* packet, AVFrame* frame, std::uint32_t& fill) {
  const AVRational base = formatContext_->streams[audioStream_]->time_base;
  if (packet != nullptr && packet->pts != AV_NOPTS_VALUE)
    audio_clock_ = static_cast<double>(packet->pts) * av_q2d(base);
  if (avcodec_send_packet(audioContext_, packet) < 0) return;  // the packet is abandoned
  bool abandoned = false;
  while (avcodec_receive_frame(audioContext_, frame) == 0) {
    if (!abandoned && frame->sample_rate > 0) {
      double stamp = audio_clock_;
      audio_clock_ = stamp + static_cast<double>(frame->nb_samples) / frame->sample_rate;
      int outputFrames = 0;
      const std::uint8_t* samples = stereoSamples(*frame, outputFrames);
      // Sound before a seek's target (decoded from the key picture before it) is not played,
      // nor sound that comes after the pictures have started without it and is already behind
      // them (it lay further after them in the file than is read ahead).
      const double from = std::max(showFrom_.load(), picturesAheadOfTheSound());
      if (samples != nullptr && stamp < from) {
        const auto early = std::min<long>(outputFrames, std::lround((from - stamp) * outputSampleRate_));
        samples += early * kBytesPerFrame;
        outputFrames -= static_cast<int>(early);
        stamp = from;
      }
      if (samples != nullptr && outputFrames > 0) {
        abandoned = !queueSound(samples, static_cast<std::size_t>(outputFrames) * kBytesPerFrame, stamp, fill);
      }
    }
    av_frame_unref(frame);
  }
}

const std::uint8_t* MovieDecoder2::stereoSamples(const AVFrame& frame, int& outputFrames) {
  const int channels = frame.ch_layout.nb_channels;
  if (channels != convertedChannels_ || frame.format != convertedFormat_) {
    convertedChannels_ = channels;
    convertedFormat_ = frame.format;
    swr_free(&resampler_);
    bNeedConversion_ = !(channels == 2 && frame.format == AV_SAMPLE_FMT_S16);
    if (bNeedConversion_) {
      AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
      AVChannelLayout input{};
      if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_default(&input, channels);
      } else {
        av_channel_layout_copy(&input, &frame.ch_layout);
      }
      if (swr_alloc_set_opts2(&resampler_, &stereo, AV_SAMPLE_FMT_S16, outputSampleRate_, &input,
                              static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
          swr_init(resampler_) < 0) {
        swr_free(&resampler_);
      }
      av_channel_layout_uninit(&input);
      converted_.resize(kAudioBufferBytes);
    }
  }
  if (!bNeedConversion_) {
    outputFrames = frame.nb_samples;
    return frame.data[0];
  }
  if (resampler_ == nullptr) return nullptr;
  std::uint8_t* out = converted_.data();
  outputFrames = swr_convert(resampler_, &out, static_cast<int>(kAudioBufferBytes / kBytesPerFrame),
                             const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  return out;
}

bool MovieDecoder2::queueSound(const std::uint8_t* bytes, std::size_t size, double stamp, std::uint32_t& fill) {
  if (firstSoundPTS_.load() < 0) firstSoundPTS_ = stamp;
  while (size > 0) {
    if (!currentAudioBuffer_ && !takeFreeAudioBuffer()) {
      fill = 0;
      return false;
    }
    auto& buffer = *currentAudioBuffer_->buffer;
    const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(size, kAudioChunkBytes - fill));
    std::memcpy(buffer.audioData.data() + fill, bytes, n);
    fill += n;
    bytes += n;
    size -= n;
    // A chunk is stamped with the time its sound ends: the moment its callback comes.
    stamp += static_cast<double>(n / kBytesPerFrame) / outputSampleRate_;
    lastChunkStamp_ = stamp;
    if (fill == kAudioChunkBytes) {
      enqueueCurrentAudioBuffer(fill, stamp);
      fill = 0;
    }
  }
  return true;
}

bool MovieDecoder2::takeFreeAudioBuffer() {
  currentAudioBuffer_ = takeFreeItem(*freeAudioQueue_, audioGeneration_, generation_);
  return currentAudioBuffer_.has_value();
}

void MovieDecoder2::enqueueCurrentAudioBuffer(std::uint32_t size, double stamp) {
  auto* buffer = currentAudioBuffer_->buffer;
  currentAudioBuffer_.reset();
  buffer->audioDataByteSize = size;
  soundStamps_[buffer->userData] = SoundStamp{stamp, audioGeneration_, false};
  ++soundBuffersQueued_;
  audioQueue_->enqueueBuffer(buffer);
  delay_ = delay_ - static_cast<double>(size / kBytesPerFrame) / outputSampleRate_;
  if (audioGeneration_ == generation_.load()) startIfNeeded();
}

void MovieDecoder2::finishAudio(std::uint32_t fill) {
  // Queued even before the gate has started the queue: a short file's decoder ends first.
  if (terminated_.isRaised()) return;
  // The last partial chunk plays before the end buffer.
  if (fill > 0 && currentAudioBuffer_) enqueueCurrentAudioBuffer(fill, lastChunkStamp_);
  while (!currentAudioBuffer_) {
    auto item = freeAudioQueue_->dequeue();
    if (!item) return;
    if (auto* buffer = std::get_if<MovieAudioBuffer>(&*item)) currentAudioBuffer_ = *buffer;
    if (terminated_.isRaised()) return;
  }
  auto* buffer = currentAudioBuffer_->buffer;
  currentAudioBuffer_.reset();
  std::memset(buffer->audioData.data(), 0, 4);
  buffer->audioDataByteSize = 4;
  soundStamps_[buffer->userData] = SoundStamp{lastChunkStamp_, audioGeneration_, true};
  ++soundBuffersQueued_;
  audioQueue_->enqueueBuffer(buffer);
}

void MovieDecoder2::movieAudioOutputCallback(platform::AudioQueueBuffer* buffer) {
  const SoundStamp stamp = soundStamps_[buffer->userData];
  --soundBuffersQueued_;
  // Sound from before the last reset (handed back unheard by the queue's stop) neither moves
  // the clocks nor ends the new run.
  if (stamp.generation != generation_.load()) {
    freeAudioQueue_->enqueue(MovieAudioBuffer{buffer});
    return;
  }
  const double played = stamp.endsAt;
  const bool end = stamp.last;
  const double reference = referenceStartTime_.load();
  if (reference != 0 && !end) {
    // The pictures' clock now, against the sound that has just been heard. The first sound
    // heard sets it outright, so that no start-up offset is left inside the correction's dead
    // zone, and so does a break of the sound (a stalled device), at once; drift moves it in
    // small steps, measured only by reports in line with the sound's settled timeline.
    const double now = platform::Clock::wallSeconds();
    if (const double pausedFor = soundPausedFor_.exchange(0); pausedFor != 0) soundBreaks_.shift(pausedFor);
    if (!soundSynced_.exchange(true)) {
      referenceStartTime_ = now - (played - startPTS_);
      soundBreaks_.restart(now, played);
    } else if (const auto anchor = soundBreaks_.heard(now, played)) {
      referenceStartTime_ = *anchor + startPTS_;
    } else if (!soundBreaks_.settling()) {
      referenceStartTime_ = correctedReferenceStart(reference, now - reference + startPTS_, played);
    }
  }
  // Without pictures, before the first has been shown, or after the last one, the position is
  // the sound's: a still picture, which the decoder gives out only at the input's end, or a
  // slideshow's first picture may come late, and its sound plays meanwhile.
  const bool picturesShown = videoStream_ >= 0 && reference != 0 && endsReached_ == 0;
  if (!picturesShown && !end) currentPlaybackTime_ = played;
  lastAudioPTS_ = played;
  freeAudioQueue_->enqueue(MovieAudioBuffer{buffer});
  if (!end) return;
  // A stop and a new play may come before this hop runs: the end counts only for its own run.
  platform::RunLoop::main().performOnMainThread([weak = weak_from_this(), generation = stamp.generation] {
    if (auto self = weak.lock(); self && self->generation_.load() == generation) self->presentationEnded();
  });
}

}  // namespace tandor
