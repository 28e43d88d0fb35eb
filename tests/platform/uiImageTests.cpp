// Image sizes read from PNG and JPEG headers, resource images by name, and resizing pixels.
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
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

}  // namespace
}  // namespace platform
