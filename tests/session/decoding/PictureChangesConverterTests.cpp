// Converting only what changed gives, picture after picture, in whichever picture of a pool it is
// converted into, the same pixels as converting the whole picture: the changes found, the strips
// converted where the picture changed, the pool's pictures that lag behind or are new to it.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/ScreenPictureConverter.h"
#include "session/decoding/PictureChangesConverter.h"
#include "session/decoding/PictureData.h"

using namespace tandor;

namespace {

// Fills picture `index` of a sequence: Y, U and V at each place.
struct Paint {
  std::function<std::uint8_t(int index, int x, int y)> luma;
  std::function<std::uint8_t(int index, int x, int y)> chroma;  // at the chroma planes' places
};

std::unique_ptr<PictureData> paint(const Paint& paint, int index, int width, int height) {
  auto picture = std::make_unique<PictureData>(width, height, AV_PIX_FMT_YUV420P);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) picture->plane(0)[y * picture->linesize()[0] + x] = paint.luma(index, x, y);
  }
  for (int plane = 1; plane < 3; ++plane) {
    for (int y = 0; y < (height + 1) / 2; ++y) {
      for (int x = 0; x < (width + 1) / 2; ++x) {
        picture->plane(plane)[y * picture->linesize()[plane] + x] =
            static_cast<std::uint8_t>(paint.chroma(index, x, y) + (plane == 2 ? 40 : 0));
      }
    }
  }
  return picture;
}

std::uint8_t background(int, int x, int y) { return static_cast<std::uint8_t>(60 + (x + y) % 7); }
std::uint8_t neutral(int, int, int) { return 128; }
// A bright bar 40 pixels wide moving right by 6 pixels a picture.
std::uint8_t movingBar(int index, int x, int y) {
  const int left = (index * 6) % 300;
  return x >= left && x < left + 40 ? 235 : background(index, x, y);
}
// Changes only in the last columns and the last rows, different every picture.
std::uint8_t cornerChanges(int index, int x, int y) {
  return x >= 300 || y >= 170 ? static_cast<std::uint8_t>(16 + index * 37 % 200) : background(index, x, y);
}
std::uint8_t noise(int index, int x, int y) {
  return static_cast<std::uint8_t>((x * 31 + y * 17 + index * 101) % 219 + 16);
}
std::uint8_t movingChroma(int index, int x, int) { return x >= index * 3 % 150 && x < index * 3 % 150 + 9 ? 200 : 128; }

struct Case {
  const char* name;
  Paint paint;
  int pictures;
  std::size_t pool;                     // the pool's pictures, converted into in turn
  std::function<int(int index)> width;  // the picture's width at each index
  int height;
  std::function<bool(int index)> adjusted;  // converted with adjustments
};

}  // namespace

TEST(PictureChangesConverterTest, EveryPictureOfThePoolEndsAsTheWholePictureConverted) {
  const auto fixed = [](int w) { return [w](int) { return w; }; };
  const auto never = [](int) { return false; };
  const Case cases[] = {
      {"a bar moving across", {movingBar, neutral}, 40, 3, fixed(320), 180, never},
      {"changes in the last columns and rows", {cornerChanges, neutral}, 20, 3, fixed(320), 180, never},
      {"every pixel changing", {noise, neutral}, 12, 3, fixed(320), 180, never},
      {"colour alone changing", {background, movingChroma}, 30, 3, fixed(320), 180, never},
      {"a pool larger than the changes kept",
       {movingBar, neutral},
       3 * static_cast<int>(PictureChangesConverter::kHistory),
       PictureChangesConverter::kHistory + 2,
       fixed(320),
       180,
       never},
      {"the size changing midway", {movingBar, neutral}, 30, 3, [](int i) { return i < 15 ? 320 : 256; }, 180, never},
      {"a width of no whole macroblocks", {movingBar, neutral}, 10, 3, fixed(328), 180, never},
      {"adjustments for a while",
       {movingBar, neutral},
       30,
       3,
       fixed(320),
       180,
       [](int i) { return i >= 10 && i < 14; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PictureChangesConverter changes;
    platform::ScreenPictureConverter whole;
    std::vector<std::shared_ptr<platform::ScreenImage>> pool(c.pool);
    for (auto& image : pool) image = std::make_shared<platform::ScreenImage>();
    for (int index = 0; index < c.pictures; ++index) {
      const int width = c.width(index);
      const auto picture = paint(c.paint, index, width, c.height);
      const std::uint8_t* const planes[] = {picture->plane(0), picture->plane(1), picture->plane(2)};
      platform::PictureAdjustments adjustments;
      if (c.adjusted(index)) adjustments.gamma = {1.2f, 1.0f, 0.9f};
      const auto& target = pool[static_cast<std::size_t>(index) % pool.size()];
      ASSERT_TRUE(changes.convert(planes, picture->linesize(), width, c.height, adjustments, width, c.height, target));
      platform::ScreenImage expected;
      ASSERT_TRUE(whole.convert(planes, picture->linesize(), width, c.height, adjustments, width, c.height, expected));
      ASSERT_EQ(target->width, width);
      ASSERT_EQ(target->height, c.height);
      const std::size_t pixels = static_cast<std::size_t>(width) * c.height;
      std::size_t wrong = pixels;
      for (std::size_t i = 0; i < pixels; ++i) {
        if (target->pixels[i] != expected.pixels[i]) {
          wrong = i;
          break;
        }
      }
      ASSERT_EQ(wrong, pixels) << "picture " << index << ": the first wrong pixel at (" << wrong % width << ", "
                               << wrong / width << ")";
    }
  }
}
