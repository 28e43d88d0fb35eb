// The two ways the video view turns pictures into the screen's pixels (its fragment program, or
// the processor where the context renders in software) give the same pixels, geometry and
// adjustments included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "session/decoding/YUVRGBGLView.h"
#include "tests/session/decoding/ForcedConversion.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

using pictureconversion::Way;
using testconversion::ForcedConversion;

// A picture of `width` x `height` whose three planes are given by `sample(plane, x, y)`, x and y
// in the plane's own samples.
std::shared_ptr<PictureData> planarPicture(int width, int height,
                                           const std::function<std::uint8_t(int, int, int)>& sample) {
  auto picture = std::make_shared<PictureData>(width, height, AV_PIX_FMT_YUV420P);
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    for (int y = 0; y < (height + shift) >> shift; ++y) {
      for (int x = 0; x < (width + shift) >> shift; ++x) {
        picture->plane(plane)[y * picture->linesize()[plane] + x] = sample(plane, x, y);
      }
    }
  }
  return picture;
}

// Luma rising to the right, blue difference to the right, red difference downwards: any flip,
// shift or swap of planes shows.
std::shared_ptr<PictureData> gradient(int width, int height) {
  return planarPicture(width, height, [=](int plane, int x, int y) {
    const int shift = plane == 0 ? 0 : 1;
    const int w = std::max(1, (width >> shift) - 1), h = std::max(1, (height >> shift) - 1);
    if (plane == 0) return static_cast<std::uint8_t>(16 + 200 * x / w + 16 * y / h);
    if (plane == 1) return static_cast<std::uint8_t>(64 + 128 * x / w);
    return static_cast<std::uint8_t>(192 - 128 * y / h);
  });
}

// Eight vertical bars of saturated colours, their edges on even columns.
std::shared_ptr<PictureData> colourBars(int width, int height) {
  static const videofixture::Rgb bars[] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                           {235, 16, 235},  {235, 16, 16},  {16, 16, 235},  {16, 16, 16}};
  return planarPicture(width, height, [=](int plane, int x, int) {
    const int lumaX = plane == 0 ? x : 2 * x;
    return videofixture::yuvOf(bars[std::min(7, lumaX / (width / 8 & ~1))])[plane];
  });
}

struct Adjust {
  float gammaRed, gammaGreen, gammaBlue, color;
};

struct Case {
  const char* name;
  std::function<std::shared_ptr<PictureData>(int, int)> makePicture;
  int pictureWidth, pictureHeight;  // the picture's storage
  int shownWidth, shownHeight;      // its top-left part that is shown
  platform::Rect bounds;            // the view's frame is these bounds fitted or covered
  bool fit;
  double screenScale;
  bool superSample;
  Adjust adjust;
};

struct Drawn {
  std::shared_ptr<const platform::ScreenImage> shown;
  platform::RGBAImage full;
};

Drawn draw(Way way, const Case& c, const std::shared_ptr<const PictureData>& picture) {
  ForcedConversion forced(way);
  auto view =
      YUVRGBGLView::createViewWithBounds(c.bounds, c.shownWidth, c.shownHeight, c.fit, c.superSample, c.screenScale);
  view->setGammaRed(c.adjust.gammaRed);
  view->setGammaGreen(c.adjust.gammaGreen);
  view->setGammaBlue(c.adjust.gammaBlue);
  view->setColor(c.adjust.color);
  view->renderPicture(picture, c.shownWidth, c.shownHeight);
  view->updateShownPicture();
  return {view->shownPicture(), view->lastPictureRGBA()};
}

int channel(std::uint32_t rgba, int index) { return static_cast<int>(rgba >> (24 - 8 * index) & 0xFF); }

// How far `actual` is from `expected` at (x, y), the largest of the three channels. A pixel
// within `reach` of a sharp edge of `expected` (a step of more than 24 on a channel) answers -1:
// the two ways spread the chroma of an edge over the pixels next to it a little differently.
template <class Image>
int distanceAt(const Image& expected, const Image& actual, int x, int y, int reach) {
  const std::uint32_t centre = expected.pixel(x, y);
  for (int step = 1; step <= reach; ++step) {
    for (auto [dx, dy] : {std::pair{-step, 0}, {step, 0}, {0, -step}, {0, step}}) {
      const int nx = std::clamp(x + dx, 0, expected.width - 1), ny = std::clamp(y + dy, 0, expected.height - 1);
      for (int i = 0; i < 3; ++i) {
        if (std::abs(channel(expected.pixel(nx, ny), i) - channel(centre, i)) > 24) return -1;
      }
    }
  }
  int distance = 0;
  for (int i = 0; i < 3; ++i)
    distance = std::max(distance, std::abs(channel(actual.pixel(x, y), i) - channel(centre, i)));
  return distance;
}

// Every pixel away from sharp edges within `tolerance`, and on average within `meanTolerance`
// (a shade lighter or darker everywhere is a fault too). `shownWidth`: the picture's width, for
// how far an edge spreads once stretched.
template <class Image>
void expectSamePixels(const Image& expected, const Image& actual, int shownWidth, int tolerance, double meanTolerance) {
  ASSERT_EQ(actual.width, expected.width);
  ASSERT_EQ(actual.height, expected.height);
  const int reach = 2 + 2 * (expected.width + shownWidth - 1) / shownWidth;
  double sum = 0;
  long compared = 0;
  int worst = 0, worstX = 0, worstY = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const int distance = distanceAt(expected, actual, x, y, reach);
      if (distance < 0) continue;
      sum += distance;
      ++compared;
      if (distance > worst) worst = distance, worstX = x, worstY = y;
    }
  }
  ASSERT_GT(compared, static_cast<long>(expected.width) * expected.height / 2) << "mostly edges: nothing compared";
  EXPECT_LE(worst, tolerance) << "at " << worstX << "," << worstY << ": expected 0x" << std::hex
                              << expected.pixel(worstX, worstY) << ", got 0x" << actual.pixel(worstX, worstY);
  EXPECT_LE(sum / compared, meanTolerance);
}

class PictureConversionTest : public testing::Test {
 protected:
  testsupport::TempHome home;
};

TEST_F(PictureConversionTest, TheProcessorGivesThePixelsOfTheFragmentProgram) {
  const Adjust neutral{1, 1, 1, 1};
  const Adjust gammaApart{1.6f, 0.7f, 1.0f, 1};
  const Adjust greyer{1, 1, 1, 0.3f};
  const Adjust vivid{1.4f, 1, 0.8f, 1.8f};
  const Case cases[] = {
      {"gradient 1:1", gradient, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, false, neutral},
      {"bars 1:1", colourBars, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, false, neutral},
      {"bars 1:1, width not of whole blocks of 8",
       colourBars,
       326,
       180,
       326,
       180,
       {0, 0, 326, 180},
       true,
       1,
       false,
       neutral},
      {"gradient fitted, smaller", gradient, 640, 360, 640, 360, {0, 0, 300, 300}, true, 1, false, neutral},
      {"bars cropped, larger", colourBars, 256, 144, 256, 144, {0, 0, 300, 300}, false, 1, false, neutral},
      {"gradient fitted, twice larger", gradient, 320, 176, 320, 176, {0, 0, 640, 352}, true, 1, false, neutral},
      {"bars fitted, slightly larger", colourBars, 256, 144, 256, 144, {0, 0, 300, 300}, true, 1, false, neutral},
      {"gradient supersampled", gradient, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, true, neutral},
      {"gradient scale 2", gradient, 320, 180, 320, 180, {0, 0, 200, 200}, true, 2, false, neutral},
      {"padded rows and columns left out", gradient, 336, 192, 320, 180, {0, 0, 320, 180}, true, 1, false, neutral},
      {"odd size", colourBars, 322, 181, 321, 181, {0, 0, 321, 181}, true, 1, false, neutral},
      {"bars fitted, smaller, odd width", colourBars, 640, 360, 640, 360, {0, 0, 301, 301}, true, 1, false, neutral},
      {"gradient, gamma per channel", gradient, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, false, gammaApart},
      {"bars, greyer", colourBars, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, false, greyer},
      {"gradient, vivid", gradient, 320, 180, 320, 180, {0, 0, 320, 180}, true, 1, false, vivid},
      {"bars, vivid, cropped", colourBars, 320, 180, 320, 180, {0, 0, 200, 200}, false, 1, true, vivid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<const PictureData> picture = c.makePicture(c.pictureWidth, c.pictureHeight);
    const Drawn program = draw(Way::FragmentProgram, c, picture);
    const Drawn processor = draw(Way::Processor, c, picture);
    ASSERT_NE(program.shown, nullptr);
    ASSERT_NE(processor.shown, nullptr);
    // The library's conversion is up to a few levels off near black, which a gamma or a colour
    // factor above 1 then stretches: 3 levels at 1% become 17 under a gamma of 1.6.
    const bool adjusted =
        c.adjust.gammaRed != 1 || c.adjust.gammaGreen != 1 || c.adjust.gammaBlue != 1 || c.adjust.color != 1;
    const int tolerance = adjusted ? 20 : 8;
    const double meanTolerance = adjusted ? 2.5 : 2.0;
    expectSamePixels(*program.shown, *processor.shown, c.shownWidth, tolerance, meanTolerance);
    // The drawable's full pixels: drawn at that size, or stretched from the screen's.
    expectSamePixels(program.full, processor.full, c.shownWidth, tolerance, meanTolerance);
  }
}

}  // namespace
}  // namespace tandor
