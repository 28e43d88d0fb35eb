/*
 * Opens a media file with FFmpeg, decodes frames of its first video stream and converts them to
 * upright RGB or RGBA pixels. open() sets up the demuxer, the decoder and the stream's turn, and
 * nextPicture() feeds packets to the decoder until a frame comes out, which then goes through
 * convertTurned() and convert(). The decoder keeps its state between calls, so successive calls of
 * nextPicture() go on through the file unless seek() moves the position. scaleImage() uses the
 * same conversion for pixels already in memory.
 */
#include "platform/media/StillPicture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace platform {

namespace {

// A dictionary per stream for the analysis of the file, which decodes a first picture too: the
// decoders that can decode at a fraction of the size do so at the smallest, the others refuse
// pictures above the cap. Freed by the caller.
std::vector<AVDictionary*> cappedDecoderOptions(const AVFormatContext& format) {
  std::vector<AVDictionary*> options(format.nb_streams, nullptr);
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVCodec* decoder = avcodec_find_decoder(format.streams[i]->codecpar->codec_id);
    if (decoder && decoder->max_lowres > 0) {
      av_dict_set_int(&options[i], "lowres", decoder->max_lowres, 0);
    } else {
      av_dict_set_int(&options[i], "max_pixels", StillPicture::kMaxDecodedPixels, 0);
    }
  }
  return options;
}

// The interrupt check of every read: true (stop) once the picture's file has given more bytes
// than its budget.
int readBudgetSpent(void* opaque) {
  // The pointer leads to the format_ member rather than to the context, because a failed
  // avformat_open_input() frees the context and sets that member to null.
  const AVFormatContext* format = *static_cast<AVFormatContext* const*>(opaque);
  return format && format->pb && format->pb->bytes_read > StillPicture::kMostBytesRead;
}

}  // namespace

std::unique_ptr<StillPicture> StillPicture::open(const std::string& path) {
  std::unique_ptr<StillPicture> still(new StillPicture());
  still->format_ = avformat_alloc_context();
  if (!still->format_) return nullptr;
  still->format_->interrupt_callback = {readBudgetSpent, &still->format_};
  if (avformat_open_input(&still->format_, path.c_str(), nullptr, nullptr) < 0) return nullptr;
  auto analysisOptions = cappedDecoderOptions(*still->format_);
  const int analysed = avformat_find_stream_info(still->format_, analysisOptions.data());
  // Freed before the result is looked at, so that a failed analysis does not leak the entries it
  // left unused.
  for (auto& option : analysisOptions) av_dict_free(&option);
  if (analysed < 0) return nullptr;
  for (unsigned i = 0; i < still->format_->nb_streams; ++i) {
    if (still->format_->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      still->stream_ = static_cast<int>(i);
      break;
    }
  }
  if (still->stream_ < 0) return nullptr;
  const AVCodecParameters* parameters = still->format_->streams[still->stream_]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  if (!decoder) return nullptr;
  still->codec_ = avcodec_alloc_context3(decoder);
  if (!still->codec_ || avcodec_parameters_to_context(still->codec_, parameters) < 0) return nullptr;
  // A picture above the cap is decoded at a half, quarter or eighth of its size where the
  // decoder can (JPEG); otherwise the decoder refuses it instead of taking seconds and
  // gigabytes over it.
  const auto pixels = [&](int shift) {
    return static_cast<long long>(parameters->width >> shift) * (parameters->height >> shift);
  };
  // For a JPEG of 8000 x 6000, shift 0 gives 48,000,000 pixels, above the cap of 16,777,216; shift
  // 1 gives 4000 x 3000, or 12,000,000, and the loop stops there. A decoder without reduced sizes
  // has max_lowres 0, so shift stays 0 and max_pixels applies the cap.
  int shift = 0;
  while (shift < decoder->max_lowres && pixels(shift) > kMaxDecodedPixels) ++shift;
  still->codec_->lowres = shift;
  if (shift == 0) still->codec_->max_pixels = kMaxDecodedPixels;
  if (avcodec_open2(still->codec_, decoder, nullptr) < 0) return nullptr;
  still->streamTurn_ = turnOfStream(*still->format_->streams[still->stream_]);
  return still;
}

// Also cleans up after an open() that gave up halfway: both calls accept a pointer that is still
// null.
StillPicture::~StillPicture() {
  avcodec_free_context(&codec_);
  avformat_close_input(&format_);
}

int StillPicture::width() const { return codec_->width; }
int StillPicture::height() const { return codec_->height; }

double StillPicture::durationSeconds() const {
  return format_->duration > 0 ? static_cast<double>(format_->duration) / AV_TIME_BASE : 0;
}

bool StillPicture::seek(double seconds, bool keyFrameBefore) {
  AVRational base = format_->streams[stream_]->time_base;
  // Seconds become ticks of the stream's time base: with a base of 1/90000, 2.5 seconds are tick
  // 225000.
  auto target = static_cast<std::int64_t>(seconds * base.den / base.num);
  if (av_seek_frame(format_, stream_, target, keyFrameBefore ? AVSEEK_FLAG_BACKWARD : 0) < 0) return false;
  // Drops the frames and references the decoder still holds from the old position, and ends its
  // draining state, so that decoding can go on after the file's end was reached.
  avcodec_flush_buffers(codec_);
  return true;
}

namespace {

// `frame` stretched to `width` x `height` (before any turn).
std::optional<Picture> convert(const AVFrame& frame, int width, int height, PixelLayout layout) {
  if (width <= 0 || height <= 0 || frame.width <= 0 || frame.height <= 0) return std::nullopt;
  AVPixelFormat target = layout == PixelLayout::RGB ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGBA;
  SwsContext* scaler = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                      height, target, SWS_POINT, nullptr, nullptr, nullptr);
  if (!scaler) return std::nullopt;
  Picture picture{width, height, width * (layout == PixelLayout::RGB ? 3 : 4), layout, {}};
  // The scaler's vector code writes whole blocks, past the end of the last row.
  constexpr std::size_t kScalerSlack = 64;
  // A 100 x 50 RGB picture has a stride of 300 and gets 15,000 bytes plus the slack, which is cut
  // off again after scaling so that bytes holds just the rows.
  picture.bytes.resize(static_cast<std::size_t>(picture.stride) * height + kScalerSlack);
  std::uint8_t* planes[4] = {picture.bytes.data(), nullptr, nullptr, nullptr};
  int strides[4] = {picture.stride, 0, 0, 0};
  int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
  sws_freeContext(scaler);
  picture.bytes.resize(picture.bytes.size() - kScalerSlack);
  if (rows <= 0) return std::nullopt;
  return picture;
}

// `frame` turned by `turn`, `width` x `height` once turned.
std::optional<Picture> convertTurned(const AVFrame& frame, int width, int height, PixelLayout layout,
                                     PictureTurn turn) {
  if (turn.isNone()) return convert(frame, width, height, layout);
  // The sides are exchanged before the turn: for an upright 1080 x 1920 with one quarter turn, the
  // frame is scaled to 1920 x 1080 and turnPixels() then makes it 1080 x 1920.
  auto stored = turn.swapsSides() ? convert(frame, height, width, layout) : convert(frame, width, height, layout);
  if (!stored) return std::nullopt;
  const int bytesPerPixel = layout == PixelLayout::RGB ? 3 : 4;
  Picture turned{width, height, width * bytesPerPixel, layout, {}};
  turned.bytes.resize(static_cast<std::size_t>(turned.stride) * height);
  turnPixels(stored->bytes.data(), stored->stride, stored->width, stored->height, bytesPerPixel, turn,
             turned.bytes.data(), turned.stride);
  return turned;
}

}  // namespace

std::optional<Picture> scaleImage(const RGBAImage& image, int width, int height, PixelLayout layout) {
  if (image.isEmpty()) return std::nullopt;
  AVFrame frame{};
  frame.width = image.width;
  frame.height = image.height;
  frame.format = AV_PIX_FMT_RGBA;
  // The frame only borrows the image's pixels, which convert() reads and does not write; it owns
  // no buffer, so nothing is freed here.
  frame.data[0] = const_cast<std::uint8_t*>(image.pixels.data());
  frame.linesize[0] = image.width * 4;
  return convert(frame, width, height, layout);
}

std::optional<Picture> StillPicture::nextPicture(const SizeFor& sizeFor, PixelLayout layout) {
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::optional<Picture> picture;
  bool draining = false;
  while (!picture) {
    int received = avcodec_receive_frame(codec_, frame);
    if (received == 0) {
      // The stream's display matrix wins; the frame's own orientation counts only when the stream
      // asks for no turn, so the two are never added together.
      const PictureTurn turn = streamTurn_.isNone() ? turnOfFrame(*frame) : streamTurn_;
      const AVRational aspect = av_guess_sample_aspect_ratio(format_, format_->streams[stream_], frame);
      const UprightSize size = sizeFor(uprightSize(frame->width, frame->height, aspect, turn));
      picture = convertTurned(*frame, size.width, size.height, layout, turn);
      // A frame that cannot be converted, for instance because sizeFor gave a side of 0, ends the
      // search instead of moving on to the next frame.
      if (!picture) break;
      continue;
    }
    if (received != AVERROR(EAGAIN) || draining) break;
    if (av_read_frame(format_, packet) < 0) {
      // Any failed read, the spent byte budget included, counts as the end. The null packet makes
      // the decoder give out the frames it held back, and the loop ends once it has no more.
      draining = true;
      avcodec_send_packet(codec_, nullptr);
      continue;
    }
    if (packet->stream_index == stream_) avcodec_send_packet(codec_, packet);
    av_packet_unref(packet);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  return picture;
}

}  // namespace platform
