// The video thread: decodes packets into a pool of ten pictures, each with its time and the
// next picture's time, for the display timer (MovieDisplay.cpp).
#include <algorithm>

#include "media/engine/MovieDecoder2.h"
#include "media/engine/VideoDecoderSettings.h"
#include "platform/foundation/Clock.h"
#include "platform/gl/GLContext.h"
#include "platform/ui/Device.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
}

namespace tandor {

namespace {

constexpr double kLoopFilterSkipBehind = 0.1;
constexpr double kBidirectionalSkipBehind = 0.3;
// The most decoding threads, however many processors there are: four decode a 4K movie in real
// time, and each thread more only adds the library's work of handing pictures between threads
// and setting each thread up (a 1080p file took some 1.5 times the processor time with nine
// threads as with four).
constexpr int kMostDecodingThreads = 4;

double timeOf(std::int64_t stamp, AVRational base) {
  return stamp == AV_NOPTS_VALUE ? 0 : static_cast<double>(stamp) * av_q2d(base);
}

}  // namespace

bool MovieDecoder2::openVideoDecoder() {
  const AVStream* stream = formatContext_->streams[videoStream_];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return false;
  videoContext_ = avcodec_alloc_context3(codec);
  if (videoContext_ == nullptr || avcodec_parameters_to_context(videoContext_, stream->codecpar) < 0) return false;
  const std::int64_t pictureBytes =
      std::max(1, av_image_get_buffer_size(static_cast<AVPixelFormat>(stream->codecpar->format),
                                           stream->codecpar->width, stream->codecpar->height, 1));
  // Each decoding thread holds a picture in the making: a third of what fits goes to them.
  const std::int64_t fitting = kPictureBytes / pictureBytes;
  videoContext_->thread_count = static_cast<int>(
      std::clamp<std::int64_t>(fitting / 3, 2, std::max(2, std::min(getNumCores(), kMostDecodingThreads))));
  picturePoolSize_ =
      static_cast<int>(std::clamp<std::int64_t>(fitting - videoContext_->thread_count, 3, kPicturePoolSize));
  const long pixels = static_cast<long>(stream->codecpar->width) * stream->codecpar->height;
  if (codec->max_lowres > 0 && pixels >= halfSizeLimitForModel(platform::Device::model())) videoContext_->lowres = 1;
  // Pictures in buffers kept from the last run on this file: a seek's or restart's decoder takes
  // no fresh memory.
  videoBuffers_->attachTo(videoContext_);
  if (avcodec_open2(videoContext_, codec, nullptr) < 0) return false;
  // The display's picture view is made when the first picture is due; the graphics driver it
  // needs loads meanwhile. The decoder keeps the loading thread until it goes itself.
  if (auto preparing = platform::GLContext::prepareInBackground(); preparing.valid()) {
    graphicsDriver_ = std::move(preparing);
  }
  width_ = videoContext_->width;
  height_ = videoContext_->height;
  pictureTurn_ = platform::turnOfStream(*stream);
  noteShownSize(videoContext_->width, videoContext_->height, nullptr);
  return true;
}

void MovieDecoder2::videoDecoderThread() {
  for (int i = 0; i < picturePoolSize_.load(); ++i) freeQueue_->enqueue(PicturePlace{});
  AVFrame* frame = av_frame_alloc();
  std::shared_ptr<GeneratedImage2> previous;
  int count = 0;
  videoGeneration_ = generation_.load();
  while (auto item = videoPacketQueue_->dequeue()) {
    packetTaken(*videoPacketQueue_);
    const auto* message = std::get_if<QMMessage>(&*item);
    if (!message) {
      decodeVideoPacket(std::get<0>(*item)->packet(), frame, previous, count);
      continue;
    }
    if (message->message == QMMessage::kEnd) break;
    if (message->message == QMMessage::kDrain) {
      // A drain that a seek has overtaken is void: the seek's flush follows it.
      if (videoGeneration_ != generation_.load()) continue;
      // The pictures the decoder still holds (its threads keep a few) come out, and the last
      // one ends the pictures.
      decodeVideoPacket(nullptr, frame, previous, count);
      if (previous) {
        previous->nextVideoPTS = GeneratedImage2::kLastPicture;
        handOverPicture(std::move(previous));
        previous.reset();
      }
      videoDrained_ = true;
      continue;
    }
    videoGeneration_ = generation_.load();
    avcodec_flush_buffers(videoContext_);
    returnDecodedPictures();
    referenceStartTime_ = 0;
    firstPTS_ = -1;
    previous.reset();
    videoDrained_ = false;
  }
  // Stopped: nothing more is shown.
  previous.reset();
  av_frame_free(&frame);
}

void MovieDecoder2::decodeVideoPacket(const AVPacket* packet, AVFrame* frame,
                                      std::shared_ptr<GeneratedImage2>& previous, int& count) {
  const AVRational base = formatContext_->streams[videoStream_]->time_base;
  const double step = av_q2d(base);
  // A decoder behind the pictures' clock skips work so that a slow device catches up: the loop
  // filter from a tenth of a second behind, bidirectional pictures from three. A short queue is
  // no sign of that (after a start, a seek or a pause it is short while on time), and skipping
  // then would drop pictures on a machine that keeps up. Never while the pictures up to a start
  // or a seek's target are decoded: the picture at the target may be one that skipping would
  // drop, and the playback would then land before it.
  const bool reachingStart = !previous || previous->videoPTS <= showFrom_.load();
  const double reference = referenceStartTime_.load();
  const double behind = reference == 0 || reachingStart
                            ? 0
                            : platform::Clock::wallSeconds() - reference + startPTS_.load() - video_clock_.load();
  videoContext_->skip_loop_filter = behind > kLoopFilterSkipBehind ? AVDISCARD_ALL : AVDISCARD_DEFAULT;
  videoContext_->skip_frame = behind > kBidirectionalSkipBehind ? AVDISCARD_BIDIR : AVDISCARD_DEFAULT;

  bool pictureCame = false;
  // A packet the decoder refuses is abandoned.
  if (avcodec_send_packet(videoContext_, packet) == 0) {
    while (avcodec_receive_frame(videoContext_, frame) == 0) {
      pictureCame = true;
      if (videoGeneration_ != generation_.load()) {
        // A reset came meanwhile: what this packet still gives belongs to the old place and
        // must not move the clocks the reset has set.
        av_frame_unref(frame);
        continue;
      }
      // A picture without a time stamp continues the clock; one with a stamp (0 included,
      // which a decoder that holds pictures back reports after later packets) sets it. The
      // picture's own presentation time: the decoding time of the packet that let it out comes
      // earlier by the reordering of bidirectional pictures.
      const std::int64_t stamp = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp
                                 : frame->pts != AV_NOPTS_VALUE                 ? frame->pts
                                                                                : frame->pkt_dts;
      const double t = stamp == AV_NOPTS_VALUE ? video_clock_.load() : timeOf(stamp, base);
      ++count;
      // Pictures before a seek's target count from the target, where the last of them is shown.
      if (firstPTS_ == -1) firstPTS_ = std::max(t, showFrom_.load());
      video_clock_ = t + step * (1 + 0.5 * frame->repeat_pict);
      if (frameSkip_ <= 0 || count % frameSkip_ != 0) queuePicture(*frame, t, previous);
      av_frame_unref(frame);
    }
  }
  if (pictureCame || packet == nullptr) return;
  double t = timeOf(packet->dts, base);
  if (t == 0) {
    t = video_clock_;
  } else {
    video_clock_ = t;
  }
  video_clock_ = t + step;
}

void MovieDecoder2::queuePicture(AVFrame& frame, double time, std::shared_ptr<GeneratedImage2>& previous) {
  if (frame.data[0] == nullptr) return;
  if (!takeFreeItem(*freeQueue_, videoGeneration_, generation_)) return;
  // The decoder's own planes, held until the picture has been shown: nothing is copied. The
  // picture keeps its place in the pool until everyone, the view included, has let it go, so
  // that the decoder never has more pictures out than the pool has places, however long the
  // view takes to draw them.
  noteShownSize(frame.width, frame.height, &frame);
  auto held = pictureTurn_.isNone() ? PictureData::holding(frame) : turnedPicture_.turned(frame, pictureTurn_);
  if (!held) {
    freeQueue_->enqueue(PicturePlace{});
    return;
  }
  std::shared_ptr<PictureData> picture(held.release(),
                                       [pool = std::weak_ptr<PictureQueue>(freeQueue_)](PictureData* gone) {
                                         delete gone;
                                         if (auto place = pool.lock()) place->enqueue(PicturePlace{});
                                       });
  width_ = picture->width();
  height_ = picture->height();
  auto image = std::make_shared<GeneratedImage2>();
  image->picture = std::move(picture);
  const double from = showFrom_.load();
  image->videoPTS = std::max(time, from);
  image->generation = videoGeneration_;
  if (previous && from >= 0 && previous->videoPTS == from && time <= from) {
    // Both are from before the target: the later one stands in for it.
    previous.reset();
  }
  if (previous) {
    previous->nextVideoPTS = time;
    handOverPicture(std::move(previous));
  }
  previous = std::move(image);
  startIfNeeded();
}

void MovieDecoder2::noteShownSize(int width, int height, const AVFrame* frame) {
  const AVRational aspect =
      av_guess_sample_aspect_ratio(formatContext_, formatContext_->streams[videoStream_], const_cast<AVFrame*>(frame));
  const platform::UprightSize shown = platform::uprightSize(width, height, aspect, pictureTurn_);
  shownWidth_ = shown.width;
  shownHeight_ = shown.height;
}

void MovieDecoder2::returnDecodedPictures() { decodedQueue_->drain(); }

}  // namespace tandor
