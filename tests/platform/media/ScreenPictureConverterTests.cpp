// The converter narrowing a picture shown smaller than decoded: every sample of the picture
// counts in the pixels shown, so that fine detail turns into its average, not into stripes of
// whichever samples a filter happened to land on.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/media/ScreenPictureConverter.h"

namespace {

using platform::ScreenImage;
using platform::ScreenPictureConverter;

// Limited-range luma of black and of white.
constexpr std::uint8_t kBlack = 16;
constexpr std::uint8_t kWhite = 235;

// A grey 4:2:0 picture whose luma is white where `white(x, y)` holds, black elsewhere.
struct GreyPicture {
  GreyPicture(int width, int height, bool (*white)(int, int))
      : width(width),
        height(height),
        luma(static_cast<std::size_t>(width) * height),
        chroma(static_cast<std::size_t>(width / 2) * (height / 2), 128) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) luma[static_cast<std::size_t>(y) * width + x] = white(x, y) ? kWhite : kBlack;
    }
  }
  int width, height;
  std::vector<std::uint8_t> luma, chroma;
};

TEST(ScreenPictureConverterNarrowing, EverySampleCountsInThePixelsShown) {
  // One line in four white, narrowed four times: each pixel shown covers one white line and
  // three black ones, a quarter of white. A filter that skips samples shows black or white bands.
  struct Case {
    std::string name;
    bool (*white)(int x, int y);
    int width, height, targetWidth, targetHeight;
  };
  const Case cases[] = {
      {"columns narrowed", [](int x, int) { return x % 4 == 0; }, 256, 64, 64, 64},
      {"rows narrowed", [](int, int y) { return y % 4 == 0; }, 64, 256, 64, 64},
      {"4K columns shown at 720 lines' width", [](int x, int) { return x % 4 == 0; }, 3840, 16, 960, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GreyPicture picture(c.width, c.height, c.white);
    const std::uint8_t* planes[3] = {picture.luma.data(), picture.chroma.data(), picture.chroma.data()};
    const int linesizes[3] = {c.width, c.width / 2, c.width / 2};
    ScreenPictureConverter converter;
    ScreenImage shown;
    ASSERT_TRUE(converter.convert(planes, linesizes, c.width, c.height, {}, c.targetWidth, c.targetHeight, shown));
    ASSERT_EQ(shown.width, c.targetWidth);
    ASSERT_EQ(shown.height, c.targetHeight);
    // A quarter of full scale, away from the edges (where the filter meets the border).
    int worst = 0;
    for (int y = 2; y < c.targetHeight - 2; ++y) {
      for (int x = 2; x < c.targetWidth - 2; ++x) {
        const std::uint32_t pixel = shown.pixel(x, y);
        for (int shift : {24, 16, 8}) worst = std::max(worst, std::abs(static_cast<int>(pixel >> shift & 0xFF) - 64));
      }
    }
    EXPECT_LE(worst, 8);
  }
}

}  // namespace
