/*
 * Opens a URL for reading and prepares a decoder for its first video stream. The open call goes
 * from container to stream analysis to decoder, and gives nullptr as soon as a step fails.
 * Afterwards readPacket delivers packets of whichever stream comes next, and isVideo picks out
 * those meant for the decoder. A pixel limit, when given, holds during analysis, for the declared
 * size and while decoding.
 */
#include "session/decoding/VideoInput.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <vector>

namespace tandor {

namespace {
double rateOf(AVRational r) {
  // An unset rate such as 0/0 gives 0.0 instead of a division by zero. The quotient has float
  // precision, so 30000/1001 differs slightly from the same division in double.
  return r.num > 0 && r.den > 0 ? static_cast<double>(static_cast<float>(r.num) / static_cast<float>(r.den)) : 0.0;
}

// The analysis decodes a few pictures of each stream known so far: they are held to the bound
// like the pictures decoded later.
bool findStreamInfo(AVFormatContext& format, std::int64_t maxPixels) {
  if (maxPixels <= 0) return avformat_find_stream_info(&format, nullptr) >= 0;
  // The library expects one dictionary per stream known before the call, and leaves the caller to
  // free whatever they hold afterwards.
  std::vector<AVDictionary*> options(format.nb_streams, nullptr);
  for (auto& streamOptions : options) av_dict_set_int(&streamOptions, "max_pixels", maxPixels, 0);
  const bool found = avformat_find_stream_info(&format, options.empty() ? nullptr : options.data()) >= 0;
  for (auto& streamOptions : options) av_dict_free(&streamOptions);
  return found;
}
}  // namespace

double VideoInput::frameRateOf(const AVStream& stream) {
  double rate = rateOf(stream.r_frame_rate);
  return rate > 0 ? rate : rateOf(stream.avg_frame_rate);
}

int VideoInput::threadsFor(int width, int height, int most) {
  // Negative sides count as 0, so two of them cannot multiply to a positive area; the 64-bit
  // product does not overflow.
  const std::int64_t pixels = std::int64_t{std::max(width, 0)} * std::max(height, 0);
  // Rounds up: one pixel beyond a multiple of kPixelsPerThread asks for another thread. An unknown
  // size gives 0, which the clamp raises to 1.
  const std::int64_t wanted = (pixels + kPixelsPerThread - 1) / kPixelsPerThread;
  return static_cast<int>(std::clamp<std::int64_t>(wanted, 1, std::max(most, 1)));
}

std::unique_ptr<VideoInput> VideoInput::open(const std::string& url, const Options& options) {
  std::unique_ptr<VideoInput> video(new VideoInput);
  video->input_ = InternalInput::open(url, options.interrupted);
  if (!video->input_) return nullptr;
  AVFormatContext* format = video->input_->formatContext();
  // Has to be set before the analysis, which reads it.
  if (options.maxAnalyzeDuration > 0) format->max_analyze_duration = options.maxAnalyzeDuration;
  if (!findStreamInfo(*format, options.maxPixels)) return nullptr;

  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      video->videoStream_ = static_cast<int>(i);
      break;
    }
  }
  if (video->videoStream_ < 0) return nullptr;
  const AVStream& stream = *format->streams[video->videoStream_];
  video->frameRate_ = frameRateOf(stream);
  if (options.maxPixels > 0 &&
      static_cast<std::int64_t>(stream.codecpar->width) * stream.codecpar->height > options.maxPixels) {
    return nullptr;
  }

  const AVCodec* decoder = avcodec_find_decoder(stream.codecpar->codec_id);
  if (!decoder) return nullptr;
  video->codec_ = avcodec_alloc_context3(decoder);
  if (!video->codec_ || avcodec_parameters_to_context(video->codec_, stream.codecpar) < 0) return nullptr;
  if (options.threadCount > 0) {
    video->codec_->thread_count = threadsFor(stream.codecpar->width, stream.codecpar->height, options.threadCount);
    // Slice threads share the work within one picture, so they add no delay, whereas frame threads
    // hold pictures back.
    video->codec_->thread_type = FF_THREAD_SLICE;
  }
  // The declared size was checked above, but the stream can change its size later; the decoder
  // then applies this limit itself.
  if (options.maxPixels > 0) video->codec_->max_pixels = options.maxPixels;
  if (avcodec_open2(video->codec_, decoder, nullptr) < 0) return nullptr;
  video->frame_ = av_frame_alloc();
  if (!video->frame_) return nullptr;
  return video;
}

VideoInput::~VideoInput() {
  // Both calls accept null pointers, so an input that open gave up halfway can be destroyed as
  // well.
  av_frame_free(&frame_);
  avcodec_free_context(&codec_);
}

bool VideoInput::readPacket(PacketData& packet) {
  // The end of the stream and a read error both answer false.
  return packet.packet() && av_read_frame(input_->formatContext(), packet.packet()) >= 0;
}

// The packet must hold a library packet, which is not checked here as it is in readPacket.
bool VideoInput::isVideo(const PacketData& packet) const { return packet.packet()->stream_index == videoStream_; }

}  // namespace tandor
