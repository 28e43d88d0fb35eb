/*
 * Checks the buffers that carry decoded pictures and packets, and the copier that fills a picture
 * from a decoder's frame. A PictureData either allocates its own planes or takes over those of an
 * AVFrame through holding(). PictureCopier names the format to allocate for a frame, and copy()
 * then needs a picture of the same size. Frames made here belong to the test, which frees them.
 */
#include "session/decoding/PictureData.h"

#include <gtest/gtest.h>

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
}

#include "session/decoding/PacketData.h"
#include "session/decoding/PictureCopier.h"

namespace tandor {
namespace {

// A row of 33 RGB pixels takes 99 bytes, so a multiple of 32 means at least 128. At half width, 33
// luma columns need 17 chroma samples, rounded up so that the last column keeps its colour.
TEST(PictureData, AllocatesPlanesForTheFormatWithAlignedRows) {
  PictureData rgb(33, 17);
  ASSERT_TRUE(rgb.isAllocated());
  EXPECT_EQ(rgb.format(), AV_PIX_FMT_RGB24);
  EXPECT_GE(rgb.linesize()[0], 99);
  EXPECT_EQ(rgb.linesize()[0] % 32, 0);
  PictureData yuv(33, 17, AV_PIX_FMT_YUV420P);
  ASSERT_TRUE(yuv.isAllocated());
  EXPECT_GE(yuv.linesize()[0], 33);
  EXPECT_GE(yuv.linesize()[1], 17);
  EXPECT_NE(yuv.plane(2), nullptr);
  EXPECT_TRUE(yuv.matches(33, 17, AV_PIX_FMT_YUV420P));
  EXPECT_FALSE(yuv.matches(32, 17, AV_PIX_FMT_YUV420P));
}

// Covers a zero side, a negative side, and sides that are valid alone but whose product, 2 to the
// power 40, does not fit in 32 bits.
TEST(PictureData, ImpossibleSizeGivesAnUnallocatedPicture) {
  for (auto [w, h] : {std::pair{0, 10}, {10, -1}, {1 << 20, 1 << 20}}) {
    PictureData picture(w, h, AV_PIX_FMT_YUV420P);
    EXPECT_FALSE(picture.isAllocated()) << w << "x" << h;
  }
}

TEST(PictureData, HoldingAFrameKeepsItsPlanesWithoutACopyUntilThePictureGoes) {
  AVFrame* frame = av_frame_alloc();
  frame->width = 33;
  frame->height = 17;
  frame->format = AV_PIX_FMT_YUV420P;
  // The size and format must be set first, because the buffers are laid out from them.
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  std::memset(frame->data[0], 0x5a, static_cast<std::size_t>(frame->linesize[0]) * 17);
  std::uint8_t* luma = frame->data[0];
  // This extra reference keeps the luma buffer alive and its count readable. A count of 2 below
  // means this one and the picture's, and 1 means the picture has let go.
  AVBufferRef* watch = av_buffer_ref(frame->buf[0]);
  auto picture = PictureData::holding(*frame);
  ASSERT_NE(picture, nullptr);
  // The frame is left empty; the picture has its planes themselves, of its size and format.
  EXPECT_EQ(frame->data[0], nullptr);
  EXPECT_EQ(picture->plane(0), luma);
  EXPECT_TRUE(picture->matches(33, 17, AV_PIX_FMT_YUV420P));
  // Column 32 of row 16 is the last visible luma sample of a 33x17 picture.
  EXPECT_EQ(picture->plane(0)[32 + 16 * picture->linesize()[0]], 0x5a);
  // The planes are held (the decoder will not write into them) until the picture goes.
  EXPECT_EQ(av_buffer_get_ref_count(watch), 2);
  picture.reset();
  EXPECT_EQ(av_buffer_get_ref_count(watch), 1);
  av_buffer_unref(&watch);
  // A frame without planes gives no picture.
  EXPECT_EQ(PictureData::holding(*frame), nullptr);
  av_frame_free(&frame);
}

// The real check is at the end of the scope, where both packets are destroyed without ever having
// been filled.
TEST(PacketData, ReleasingAnUnreadOrDuplicatedPacketIsSafe) {
  PacketData unread;
  EXPECT_NE(unread.packet(), nullptr);
  PacketData empty;
  EXPECT_TRUE(empty.duplicate());
}

// A format is drawable as it is with three 8-bit planes and chroma halved both ways. NV12
// interleaves its chroma, YUV422P halves only the width, and the 10-bit format uses two bytes a
// sample, so these become YUV420P.
TEST(PictureCopier, KnowsWhichFormatsTheViewDrawsAsTheyAre) {
  struct Case {
    AVPixelFormat format;
    bool drawable;
  } cases[] = {{AV_PIX_FMT_YUV420P, true},  {AV_PIX_FMT_YUVJ420P, true}, {AV_PIX_FMT_NV12, false},
               {AV_PIX_FMT_YUV422P, false}, {AV_PIX_FMT_RGB24, false},   {AV_PIX_FMT_YUV420P10LE, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(PictureCopier::isDrawableYUV(c.format), c.drawable) << c.format;
    EXPECT_EQ(PictureCopier::displayFormatFor(c.format), c.drawable ? c.format : AV_PIX_FMT_YUV420P);
  }
}

// The three values are red, green and blue for RGB24, and Y, U and V otherwise; any other format
// is filled as NV12. Sizes must be even for NV12, as the halves round down. The caller frees the
// frame.
AVFrame* solidFrame(AVPixelFormat format, int width, int height, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
  AVFrame* frame = av_frame_alloc();
  frame->format = format;
  frame->width = width;
  frame->height = height;
  av_frame_get_buffer(frame, 0);
  if (format == AV_PIX_FMT_RGB24) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        std::uint8_t* p = frame->data[0] + y * frame->linesize[0] + 3 * x;
        p[0] = a, p[1] = b, p[2] = c;
      }
    }
  } else {  // NV12: luma plane, then interleaved chroma
    for (int y = 0; y < height; ++y) std::memset(frame->data[0] + y * frame->linesize[0], a, width);
    for (int y = 0; y < height / 2; ++y) {
      for (int x = 0; x < width / 2; ++x) {
        frame->data[1][y * frame->linesize[1] + 2 * x] = b;
        frame->data[1][y * frame->linesize[1] + 2 * x + 1] = c;
      }
    }
  }
  return frame;
}

TEST(PictureCopier, ConvertsFramesWithoutThreePlanesToPlanarYUV) {
  AVFrame* frame = solidFrame(AV_PIX_FMT_NV12, 16, 8, 100, 60, 200);
  PictureData picture(16, 8, PictureCopier::displayFormatFor(AV_PIX_FMT_NV12));
  PictureCopier copier;
  ASSERT_TRUE(copier.copy(*frame, picture));
  // One level of difference is allowed for rounding in the conversion.
  EXPECT_NEAR(picture.plane(0)[5], 100, 1);
  EXPECT_NEAR(picture.plane(1)[3], 60, 1);
  EXPECT_NEAR(picture.plane(2)[3], 200, 1);
  av_frame_free(&frame);
}

TEST(PictureCopier, RefusesAPictureOfAnotherSize) {
  AVFrame* frame = solidFrame(AV_PIX_FMT_RGB24, 16, 8, 1, 2, 3);
  PictureData smaller(8, 8);
  PictureCopier copier;
  EXPECT_FALSE(copier.copy(*frame, smaller));
  PictureData same(16, 8);
  ASSERT_TRUE(copier.copy(*frame, same));
  // Byte 47 is the blue of the sixteenth and last pixel in the first row, so the whole row was
  // copied, by a copier that had just refused another picture.
  EXPECT_EQ(same.plane(0)[3 * 15 + 2], 3);
  av_frame_free(&frame);
}

}  // namespace
}  // namespace tandor
