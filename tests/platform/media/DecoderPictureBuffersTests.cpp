// A decoder's picture buffers kept across its runs: each picture decoded into a kept buffer is
// the picture a plain decoding gives, run after run; a run takes no fresh buffer while one is
// idle; the idle ones are of the newest size only, within their bound, and go with their owner,
// while a picture still out stays whole and is freed as it goes.
#include "platform/media/DecoderPictureBuffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "tests/support/TempHome.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace platform {
namespace {

namespace fs = std::filesystem;

// A digest of a picture's visible pixels (not the padding beyond its lines).
std::uint64_t digestOf(const AVFrame& frame) {
  const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
  std::uint64_t digest = 14695981039346656037ull;
  for (int plane = 0; plane < pixels->nb_components; ++plane) {
    const int shiftX = plane == 0 ? 0 : pixels->log2_chroma_w, shiftY = plane == 0 ? 0 : pixels->log2_chroma_h;
    const int width = AV_CEIL_RSHIFT(frame.width, shiftX), height = AV_CEIL_RSHIFT(frame.height, shiftY);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = frame.data[plane] + static_cast<std::ptrdiff_t>(y) * frame.linesize[plane];
      for (int x = 0; x < width; ++x) digest = (digest ^ row[x]) * 1099511628211ull;
    }
  }
  return digest;
}

struct Decoding {
  // Each picture's digest by its time stamp.
  std::map<std::int64_t, std::uint64_t> pictures;
  // The last picture, kept when asked for.
  AVFrame* last = nullptr;
};

// Decodes `clip` from its key frame at or before `from` seconds to its end with `threads`
// decoding threads, into `buffers` (the library's own allocator without). Each picture is let go
// once its digest is taken, so that its buffer comes back for a later one.
Decoding decode(const fs::path& clip, DecoderPictureBuffers* buffers, int threads, double from = 0,
                bool keepLast = false) {
  Decoding decoding;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, clip.c_str(), nullptr, nullptr) < 0) return decoding;
  const std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closing(&format, avformat_close_input);
  if (avformat_find_stream_info(format, nullptr) < 0) return decoding;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (stream < 0) return decoding;
  AVCodecContext* context = avcodec_alloc_context3(avcodec_find_decoder(format->streams[stream]->codecpar->codec_id));
  const std::unique_ptr<AVCodecContext*, void (*)(AVCodecContext**)> freeing(&context, avcodec_free_context);
  if (context == nullptr || avcodec_parameters_to_context(context, format->streams[stream]->codecpar) < 0)
    return decoding;
  context->thread_count = threads;
  context->thread_type = FF_THREAD_FRAME;
  if (buffers != nullptr) buffers->attachTo(context);
  if (avcodec_open2(context, context->codec, nullptr) < 0) return decoding;
  if (from > 0) av_seek_frame(format, -1, static_cast<std::int64_t>(from * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    while (avcodec_receive_frame(context, frame) == 0) {
      decoding.pictures[frame->best_effort_timestamp] = digestOf(*frame);
      if (keepLast) {
        av_frame_free(&decoding.last);
        decoding.last = av_frame_clone(frame);
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    if (packet->stream_index == stream && avcodec_send_packet(context, packet) >= 0) receive();
    av_packet_unref(packet);
  }
  avcodec_send_packet(context, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&packet);
  return decoding;
}

class DecoderPictureBuffersTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testsupport::TempHome();
    // Moving pictures, each unlike the one before, with bidirectional ones and a key frame a
    // second; the small one is the same movie at another size.
    for (const auto& [clip, size] : {std::pair{large(), "320x240"}, std::pair{small(), "160x120"}}) {
      const std::string command = std::string(
                                      "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "
                                      "'testsrc2=s=") +
                                  size + ":r=10:d=2' -c:v libx264 -bf 2 -g 10 -pix_fmt yuv420p '" + clip.string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path large() { return folder_->path() / "large.mkv"; }
  static fs::path small() { return folder_->path() / "small.mkv"; }
  static inline testsupport::TempHome* folder_ = nullptr;
};

TEST_F(DecoderPictureBuffersTest, EachRunsPicturesAreAPlainDecodingsInBuffersKeptFromTheRunsBefore) {
  const auto plain = decode(large(), nullptr, 2).pictures;
  ASSERT_EQ(plain.size(), 20u);
  DecoderPictureBuffers buffers;
  const struct Run {
    const char* name;
    double from;
  } runs[] = {{"the first run", 0}, {"a seek's run", 1.0}, {"a run from the start again", 0}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    const auto before = buffers.counts();
    const auto pictures = decode(large(), &buffers, 2, run.from).pictures;
    ASSERT_GE(pictures.size(), 10u);
    for (const auto& [time, digest] : pictures) {
      ASSERT_TRUE(plain.contains(time)) << time;
      EXPECT_EQ(digest, plain.at(time)) << "the picture at " << time;
    }
    const auto after = buffers.counts();
    EXPECT_GT(after.taken, before.taken);
    // Fresh buffers only ever beyond the most that were out at once: never while one was idle,
    // and none let go between runs.
    EXPECT_EQ(after.allocated, after.mostOut);
    EXPECT_LT(after.allocated, after.taken);
  }
}

TEST_F(DecoderPictureBuffersTest, IdleBuffersAreOfTheNewestSizeWithinTheirBoundAndGoWithTheirOwner) {
  // One decoding thread: a run's buffers out at once are then the same every time.
  {
    SCOPED_TRACE("a size change keeps the new size's buffers only");
    DecoderPictureBuffers changed;
    decode(large(), &changed, 1);
    decode(small(), &changed, 1);
    DecoderPictureBuffers smallOnly;
    decode(small(), &smallOnly, 1);
    EXPECT_GT(smallOnly.counts().idleBytes, 0u);
    EXPECT_EQ(changed.counts().idleBytes, smallOnly.counts().idleBytes);
  }
  {
    SCOPED_TRACE("the bound");
    DecoderPictureBuffers unbounded;
    decode(large(), &unbounded, 1);
    const std::size_t bound = unbounded.counts().idleBytes / 2;
    DecoderPictureBuffers bounded(bound);
    decode(large(), &bounded, 1);
    EXPECT_GT(bounded.counts().idleBytes, 0u);
    EXPECT_LE(bounded.counts().idleBytes, bound);
  }
  {
    SCOPED_TRACE("the owner's end, with a picture still out");
    const std::size_t before = DecoderPictureBuffers::idleBytesInProcess();
    const auto plain = decode(large(), nullptr, 2).pictures;
    auto buffers = std::make_unique<DecoderPictureBuffers>();
    Decoding decoding = decode(large(), buffers.get(), 2, 0, true);
    ASSERT_NE(decoding.last, nullptr);
    EXPECT_GT(DecoderPictureBuffers::idleBytesInProcess(), before);
    buffers.reset();
    EXPECT_EQ(DecoderPictureBuffers::idleBytesInProcess(), before);
    // The picture outlived its decoder and the buffers' owner whole, and its buffer is freed as
    // it goes, not kept.
    EXPECT_EQ(digestOf(*decoding.last), plain.at(decoding.last->best_effort_timestamp));
    av_frame_free(&decoding.last);
    EXPECT_EQ(DecoderPictureBuffers::idleBytesInProcess(), before);
  }
}

}  // namespace
}  // namespace platform
