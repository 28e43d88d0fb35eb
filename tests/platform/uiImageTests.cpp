// Image sizes read from PNG and JPEG headers, resource images by name, resizing pixels, and
// drawing pixels into Cairo's premultiplied form.
#include <cairo.h>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageDecoding.h"
#include "platform/ui/RGBAImage.h"

namespace platform {
namespace {

Data png(std::uint32_t w, std::uint32_t h) {
  Data d = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) d.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return d;
}

// Start of image, an APP0 segment, then a baseline frame header with the size.
Data jpeg(std::uint16_t w, std::uint16_t h) {
  Data d = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F', 0xFF, 0xC0, 0x00, 0x11, 0x08};
  d.push_back(static_cast<std::uint8_t>(h >> 8));
  d.push_back(static_cast<std::uint8_t>(h));
  d.push_back(static_cast<std::uint8_t>(w >> 8));
  d.push_back(static_cast<std::uint8_t>(w));
  return d;
}

// A GIF header claiming a logical screen of `w` x `h`, with an empty global colour table.
Data gifOf(std::uint16_t w, std::uint16_t h) {
  return {'G',
          'I',
          'F',
          '8',
          '9',
          'a',
          static_cast<std::uint8_t>(w),
          static_cast<std::uint8_t>(w >> 8),
          static_cast<std::uint8_t>(h),
          static_cast<std::uint8_t>(h >> 8),
          0,
          0,
          0};
}

TEST(ImageTest, ReadsTheSizeFromPngGifAndJpegHeaders) {
  EXPECT_EQ(Image::pixelSize(png(640, 480)), (Size{640, 480}));
  EXPECT_EQ(Image::pixelSize(Data{'G', 'I', 'F', '8', '7', 'a', 0x2C, 0x01, 0x10, 0x00}), (Size{300, 16}));
  EXPECT_EQ(Image::pixelSize(jpeg(1024, 768)), (Size{1024, 768}));
  Data cut = jpeg(10, 10);
  cut.resize(cut.size() - 3);
  Data notAnImage = {'G', 'I', 'F', '8', '9', 'a'};
  Data endless = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x00};  // a segment length of 0
  Data shortPng = png(1, 1);
  shortPng.resize(20);
  for (const Data& bad : {cut, notAnImage, endless, Data{}, shortPng}) {
    EXPECT_FALSE(Image::pixelSize(bad).has_value()) << bad.size();
  }
  EXPECT_EQ(Image::withData(notAnImage), nullptr);
  // A size beyond what is ever decoded is no picture to lay out either.
  EXPECT_EQ(Image::pixelSize(gifOf(4096, 4096)), (Size{4096, 4096}));
  for (const Data& huge : {gifOf(4096, 4097), gifOf(55551, 511), png(65535, 65535), jpeg(65535, 65535)}) {
    EXPECT_FALSE(Image::pixelSize(huge).has_value()) << huge.size();
    EXPECT_EQ(Image::withData(huge), nullptr);
  }
}

// A whole 16 x 16 JPEG, its frame header then changed to claim `w` x `h`.
Data jpegClaiming(std::uint16_t w, std::uint16_t h) {
  std::vector<std::uint8_t> grey(16 * 16 * 3, 128);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjhandle encoder = tjInitCompress();
  EXPECT_EQ(tjCompress2(encoder, grey.data(), 16, 0, 16, TJPF_RGB, &out, &size, TJSAMP_444, 90, 0), 0);
  Data bytes(out, out + size);
  tjFree(out);
  tjDestroy(encoder);
  for (std::size_t at = 2; at + 9 <= bytes.size(); ++at) {
    if (bytes[at] == 0xFF && bytes[at + 1] == 0xC0) {
      bytes[at + 5] = static_cast<std::uint8_t>(h >> 8);
      bytes[at + 6] = static_cast<std::uint8_t>(h);
      bytes[at + 7] = static_cast<std::uint8_t>(w >> 8);
      bytes[at + 8] = static_cast<std::uint8_t>(w);
      break;
    }
  }
  return bytes;
}

TEST(ImageDecodingTest, PicturesBeyondThePixelLimitAreNotDecoded) {
  ASSERT_FALSE(decodeImage(jpegClaiming(16, 16)).isEmpty()) << "the picture itself decodes";
  const Data gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
  const std::pair<const char*, Data> cases[] = {
      {"JPEG of 65500 x 65500 (the largest it allows)", jpegClaiming(65500, 65500)},
      {"JPEG just beyond the limit", jpegClaiming(4096, 4097)},
      {"PNG of 65535 x 65535", png(65535, 65535)},
      {"PNG of 2^31 x 2^31", png(0x80000000u, 0x80000000u)},
      {"GIF of 65535 x 65535", gif},
      {"GIF of 55551 x 511 (840 bytes found by fuzzing)", gifOf(55551, 511)},
  };
  for (const auto& [what, bytes] : cases) {
    const RGBAImage picture = decodeImage(bytes);
    EXPECT_TRUE(picture.isEmpty()) << what;
    EXPECT_TRUE(picture.pixels.empty()) << what;
  }
}

TEST(ImageTest, ResourceImagesByName) {
  auto folder = Image::named("folder_24.png");
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->size(), (Size{24, 24}));
  EXPECT_EQ(folder->name(), "folder_24.png");
  auto spacer = Image::named("spacer.gif");
  ASSERT_NE(spacer, nullptr);
  EXPECT_EQ(spacer->size(), (Size{1, 1}));
  EXPECT_EQ(Image::named("missing.png"), nullptr);
  EXPECT_EQ(Image::named("no-extension"), nullptr);
}

TEST(RGBAImageTest, ShrinkingAveragesTheCoveredPixels) {
  RGBAImage source{2, 2, {255, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255}};
  EXPECT_EQ(resizeImage(source, 1, 1).pixel(0, 0), 0x7F007FFFu);
  EXPECT_EQ(resizeImage(source, 2, 2).pixels, source.pixels);
  RGBAImage stretched = resizeImage(source, 4, 2);
  EXPECT_EQ(stretched.pixel(1, 0), 0xFF0000FFu);
  EXPECT_EQ(stretched.pixel(2, 0), 0x0000FFFFu);
  EXPECT_TRUE(resizeImage(source, 0, 3).isEmpty());
}

// One row of every alpha value with three different colour bytes each, drawn one to one onto a
// cleared surface: each word is Cairo's premultiplied pixel, rounded to nearest. A row of 256
// pixels also runs through any vectorized body and its remainder.
TEST(RGBAImageTest, DrawnPixelsArePremultipliedAndRoundedToNearest) {
  RGBAImage row{256, 1, {}};
  for (int alpha = 0; alpha < 256; ++alpha) {
    for (int channel : {255 - alpha, alpha / 2 + 64, 7 * alpha % 256, alpha}) {
      row.pixels.push_back(static_cast<std::uint8_t>(channel));
    }
  }
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 1);
  cairo_t* context = cairo_create(surface);
  {
    Canvas canvas(context);
    canvas.drawPixels(row, Rect(0, 0, 256, 1));
  }
  cairo_surface_flush(surface);
  const auto* words = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface));
  for (int x = 0; x < 256; ++x) {
    const std::uint8_t* in = &row.pixels[4 * x];
    auto premultiplied = [&](int channel) {
      return static_cast<std::uint32_t>(std::lround(in[channel] * in[3] / 255.0));
    };
    const std::uint32_t expected =
        std::uint32_t{in[3]} << 24 | premultiplied(0) << 16 | premultiplied(1) << 8 | premultiplied(2);
    ASSERT_EQ(words[x], expected) << "alpha " << x;
  }
  cairo_destroy(context);
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace platform
