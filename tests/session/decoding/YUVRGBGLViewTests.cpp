#include "session/decoding/YUVRGBGLView.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLView.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Window.h"
#include "tests/session/decoding/ForcedConversion.h"
#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/Patience.h"
#include "tests/support/TempHome.h"

namespace tandor {
namespace {

using platform::Rect;
using videofixture::Rgb;

// A planar YUV picture whose four quadrants have the given colours (top-left, top-right,
// bottom-left, bottom-right).
std::unique_ptr<PictureData> quadrantPicture(int width, int height, const std::array<Rgb, 4>& colours) {
  auto picture = std::make_unique<PictureData>(width, height, AV_PIX_FMT_YUV420P);
  for (int plane = 0; plane < 3; ++plane) {
    const int shift = plane == 0 ? 0 : 1;
    const int rows = (height + shift) >> shift, columns = (width + shift) >> shift;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        int quadrant = (y < rows / 2 ? 0 : 2) + (x < columns / 2 ? 0 : 1);
        picture->plane(plane)[y * picture->linesize()[plane] + x] = videofixture::yuvOf(colours[quadrant])[plane];
      }
    }
  }
  return picture;
}

std::unique_ptr<PictureData> solidPicture(int width, int height, Rgb colour) {
  return quadrantPicture(width, height, {colour, colour, colour, colour});
}

Rgb pixelAt(const platform::RGBAImage& image, int x, int y) {
  const std::uint8_t* p = image.pixels.data() + (y * image.width + x) * 4;
  return {p[0], p[1], p[2]};
}

Rgb pixelAt(const platform::ScreenImage& image, int x, int y) {
  const std::uint32_t p = image.pixel(x, y);
  return {static_cast<std::uint8_t>(p >> 24), static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8)};
}

void expectColour(Rgb actual, Rgb expected, int tolerance = 8) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
}

// Every case runs with both ways of turning pictures into pixels: the view's behaviour is the
// same whichever the graphics system makes it choose.
class YUVRGBGLViewTest : public testing::TestWithParam<pictureconversion::Way> {
 protected:
  testsupport::TempHome home;
  testconversion::ForcedConversion forced{GetParam()};
};

INSTANTIATE_TEST_SUITE_P(BothWays, YUVRGBGLViewTest,
                         testing::Values(pictureconversion::Way::FragmentProgram, pictureconversion::Way::Processor),
                         [](const auto& info) { return std::string(testconversion::nameOf(info.param)); });

TEST(YUVRGBGLViewFit, LetterboxesOrCoversTheBounds) {
  struct Case {
    Rect bounds;
    int vw, vh;
    bool fit;
    Rect frame;
  } cases[] = {
      {{0, 0, 1024, 768}, 1280, 720, true, {0, 96, 1024, 576}},
      {{0, 0, 1024, 768}, 1280, 720, false, {-170.6667, 0, 1365.3333, 768}},
      {{50, 50, 100, 100}, 100, 50, true, {0, 25, 100, 50}},  // the bounds' origin is not used
      {{0, 0, 100, 100}, 100, 50, false, {-50, 0, 200, 100}},
      {{0, 0, 320, 240}, 640, 480, true, {0, 0, 320, 240}},
  };
  for (const auto& c : cases) {
    Rect frame = YUVRGBGLView::fittedFrame(c.bounds, c.vw, c.vh, c.fit);
    SCOPED_TRACE(testing::Message() << c.vw << "x" << c.vh << " fit " << c.fit);
    EXPECT_NEAR(frame.origin.x, c.frame.origin.x, 0.01);
    EXPECT_NEAR(frame.origin.y, c.frame.origin.y, 0.01);
    EXPECT_NEAR(frame.width(), c.frame.width(), 0.01);
    EXPECT_NEAR(frame.height(), c.frame.height(), 0.01);
  }
}

TEST_P(YUVRGBGLViewTest, ScaleFollowsTheScreenOrSupersampling) {
  struct Case {
    double screenScale;
    bool superSample;
    double contentScale;
  } cases[] = {{1, true, 2}, {2, false, 2}, {2, true, 2}, {3, true, 3}, {1, false, 1}};
  for (const auto& c : cases) {
    YUVRGBGLView view({0, 0, 8, 8}, c.screenScale, c.superSample);
    EXPECT_EQ(view.contentScaleFactor(), c.contentScale) << c.screenScale << " " << c.superSample;
  }
}

TEST_P(YUVRGBGLViewTest, DrawsSolidColoursAsRGB) {
  const Rgb colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {128, 64, 32}, {0, 0, 0}};
  YUVRGBGLView view({0, 0, 32, 24}, 1, false);
  ASSERT_FALSE(view.fail());
  for (const Rgb& colour : colours) {
    view.renderPicture(solidPicture(64, 48, colour), 64, 48);
    auto image = view.lastPictureRGBA();
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 24);
    SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
    for (auto [x, y] : {std::pair{0, 0}, {16, 12}, {31, 23}}) expectColour(pixelAt(image, x, y), colour);
  }
}

TEST_P(YUVRGBGLViewTest, FirstRowAtTheTopFirstColumnAtTheLeft) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  YUVRGBGLView view({0, 0, 40, 30}, 1, false);
  view.renderPicture(quadrantPicture(80, 61, {red, green, blue, white}), 80, 61);
  auto image = view.lastPictureRGBA();
  expectColour(pixelAt(image, 5, 5), red);
  expectColour(pixelAt(image, 34, 5), green);
  expectColour(pixelAt(image, 5, 24), blue);
  expectColour(pixelAt(image, 34, 24), white);
}

TEST_P(YUVRGBGLViewTest, AnOddHeightsLastRowKeepsItsColour) {
  // The last chroma row covers the last luma row alone; left out, the bottom row turns green.
  const Rgb orange{230, 120, 20};
  YUVRGBGLView view({0, 0, 64, 47}, 1, false);
  view.renderPicture(solidPicture(64, 47, orange), 64, 47);
  auto image = view.lastPictureRGBA();
  ASSERT_EQ(image.height, 47);
  for (int x : {0, 32, 63}) expectColour(pixelAt(image, x, 46), orange, 12);
}

// The screen's drawing of the view at (x, y), in pixels.
Rgb screenPixel(const platform::ScreenRenderer& screen, int x, int y) {
  auto p = screen.pixelAt(x, y);
  return {std::uint8_t(p.red), std::uint8_t(p.green), std::uint8_t(p.blue)};
}

bool near(Rgb a, Rgb b) { return std::abs(a.r - b.r) <= 8 && std::abs(a.g - b.g) <= 8 && std::abs(a.b - b.b) <= 8; }

TEST_P(YUVRGBGLViewTest, OnTheScreenTheViewShowsEachPictureItDrewWithoutWaitingForIt) {
  platform::Window window(Rect(0, 0, 100, 100));
  window.setBackgroundColor(platform::Color::white());
  window.makeKeyAndVisible();
  auto view = std::make_shared<YUVRGBGLView>(Rect(20, 20, 40, 30), 2, false);
  window.addSubview(view);
  platform::ScreenRenderer screen(platform::Size{100, 100}, 2);
  ASSERT_TRUE(screen.update(&window));
  for (Rgb colour : {Rgb{230, 120, 20}, Rgb{20, 60, 200}}) {
    SCOPED_TRACE(testing::Message() << int(colour.r) << "," << int(colour.g) << "," << int(colour.b));
    view->renderPicture(solidPicture(64, 48, colour), 64, 48);
    // Handing a picture over changes nothing on screen yet: the screen never waits for it, and
    // the view asks to be redrawn once its picture has been read back.
    EXPECT_FALSE(screen.update(&window));
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] { return screen.update(&window) && near(screenPixel(screen, 100, 70), colour); }, testsupport::kPatience));
    for (auto [x, y] : {std::pair{42, 42}, {117, 97}}) expectColour(screenPixel(screen, x, y), colour);
    EXPECT_EQ(screen.pixelAt(20, 160).green, 255);  // beside the view
  }
  // For a picture of the screen as it is, the latest picture is read back first.
  const Rgb green{0, 255, 0};
  view->renderPicture(solidPicture(64, 48, green), 64, 48);
  platform::GLView::updateShownPictures(window);
  ASSERT_TRUE(screen.update(&window));
  expectColour(screenPixel(screen, 100, 70), green);
}

// A supersampled view on a screen of scale 1: the screen gets the picture at its own size, and
// the view's pixels at twice that size still show the latest picture, drawn with the
// adjustments it was handed over with, however often they are asked for.
TEST_P(YUVRGBGLViewTest, ASupersampledViewGivesTheScreenItsOwnSizeAndKeepsItsFullPixels) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  platform::Window window(Rect(0, 0, 60, 60));
  window.makeKeyAndVisible();
  auto view = std::make_shared<YUVRGBGLView>(Rect(0, 20, 40, 30), 1, true);
  window.addSubview(view);
  platform::ScreenRenderer screen(platform::Size{60, 60}, 1);
  view->renderPicture(quadrantPicture(64, 48, {red, green, blue, white}), 64, 48);
  view->setColor(0);  // grey from the next picture on
  view->renderPicture(quadrantPicture(64, 48, {white, blue, green, red}), 64, 48);
  ASSERT_TRUE(platform::RunLoop::main().runUntil(
      [&] {
        return screen.update(&window) && near(screenPixel(screen, 34, 44), {76, 76, 76});
      },
      testsupport::kPatience));
  auto shown = view->shownPicture();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->width, 40);
  EXPECT_EQ(shown->height, 30);
  // Grey: the colour factor of 0 applies to the second picture, to the screen's copy too.
  const Rgb grey{76, 76, 76};
  for (int pass = 0; pass < 2; ++pass) {
    auto full = view->lastPictureRGBA();
    ASSERT_EQ(full.width, 80);
    ASSERT_EQ(full.height, 60);
    expectColour(pixelAt(full, 10, 10), white);
    expectColour(pixelAt(full, 70, 10), {29, 29, 29});
    expectColour(pixelAt(full, 10, 50), {150, 150, 150});
    expectColour(pixelAt(full, 70, 50), grey);
  }
  expectColour(screenPixel(screen, 5, 25), white);
  expectColour(screenPixel(screen, 34, 44), grey);
}

TEST_P(YUVRGBGLViewTest, AViewNobodyDrawsIsNotReadBack) {
  auto view = std::make_shared<YUVRGBGLView>(Rect(0, 0, 16, 16), 1, false);
  for (Rgb colour : {Rgb{255, 0, 0}, Rgb{0, 0, 255}}) view->renderPicture(solidPicture(32, 32, colour), 32, 32);
  view->waitUntilDrawn();
  EXPECT_EQ(view->shownPicture(), nullptr);  // the first ask finds nothing read back
  std::shared_ptr<const platform::ScreenImage> shown;
  ASSERT_TRUE(platform::RunLoop::main().runUntil([&] { return (shown = view->shownPicture()) != nullptr; },
                                                 testsupport::kPatience));
  expectColour(pixelAt(*shown, 8, 8), {0, 0, 255});
}

// Read-backs and pictures converted ahead for the screen fill again the storage of pictures
// nobody holds any more, never that of a picture still held (by a screen showing it straight
// from its pixels, or a preview being written), however many are held.
TEST_P(YUVRGBGLViewTest, APictureStillHeldKeepsItsPixelsWhileLaterOnesAreReadBack) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  auto view = std::make_shared<YUVRGBGLView>(Rect(0, 0, 16, 16), 1, false);
  std::vector<std::pair<std::shared_ptr<const platform::ScreenImage>, Rgb>> held;
  int handed = 0;
  for (bool ahead : {false, true}) {
    for (Rgb colour : {red, blue, green, white, red, blue, green, white}) {
      std::shared_ptr<const PictureData> picture = solidPicture(32, 32, colour);
      if (ahead) {
        const std::uint8_t* const planes[] = {picture->plane(0), picture->plane(1), picture->plane(2)};
        view->preparePlanes(picture, planes, picture->linesize(), 32, 32);
      }
      view->renderPicture(std::move(picture), 32, 32);
      view->updateShownPicture();
      const auto shown = view->shownPicture();
      ASSERT_NE(shown, nullptr);
      expectColour(pixelAt(*shown, 8, 8), colour);
      // Every other picture is kept, the others let go at once.
      if (++handed % 2 == 0) held.emplace_back(shown, colour);
    }
  }
  for (const auto& [picture, colour] : held) expectColour(pixelAt(*picture, 8, 8), colour);
}

TEST_P(YUVRGBGLViewTest, ColourFactorAndGammaChangeTheOutput) {
  YUVRGBGLView view({0, 0, 16, 16}, 1, false);
  const Rgb orange{230, 120, 20};
  view.setColor(0);
  view.renderPicture(solidPicture(32, 32, orange), 32, 32);
  Rgb grey = pixelAt(view.lastPictureRGBA(), 8, 8);
  EXPECT_NEAR(grey.r, grey.g, 3);
  EXPECT_NEAR(grey.g, grey.b, 3);
  view.setColor(1);
  view.setGammaGreen(2);
  view.renderPicture(solidPicture(32, 32, orange), 32, 32);
  Rgb brighterGreen = pixelAt(view.lastPictureRGBA(), 8, 8);
  EXPECT_NEAR(brighterGreen.r, orange.r, 8);
  EXPECT_GT(brighterGreen.g, orange.g + 30);  // 255 * sqrt(120 / 255) is about 175
}

TEST_P(YUVRGBGLViewTest, SnapshotIsAJpegOfThePixelsShown) {
  YUVRGBGLView view({0, 0, 20, 10}, 2, false);
  view.renderPicture(solidPicture(40, 20, {0, 0, 255}), 40, 20);
  auto path = home.path() / "snapshot.jpg";
  ASSERT_TRUE(view.saveAsImage(path));
  auto bytes = platform::readFile(path);
  ASSERT_TRUE(bytes);
  tjhandle decompressor = tjInitDecompress();
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  ASSERT_EQ(
      tjDecompressHeader3(decompressor, bytes->data(), bytes->size(), &width, &height, &subsampling, &colourspace), 0);
  std::vector<std::uint8_t> rgb(width * height * 3);
  ASSERT_EQ(tjDecompress2(decompressor, bytes->data(), bytes->size(), rgb.data(), width, 0, height, TJPF_RGB, 0), 0);
  tjDestroy(decompressor);
  EXPECT_EQ(width, 40);  // the whole picture in pixels, not the points' lower-left quarter
  EXPECT_EQ(height, 20);
  const std::uint8_t* centre = rgb.data() + (10 * width + 20) * 3;
  expectColour({centre[0], centre[1], centre[2]}, {0, 0, 255}, 40);  // quality 0.1 is coarse
}

TEST_P(YUVRGBGLViewTest, PictureLargerThanTheGraphicsSystemsTexturesIsNotDrawn) {
  YUVRGBGLView view({0, 0, 16, 16}, 1, false);
  view.renderPicture(solidPicture(32, 32, {255, 0, 0}), 32, 32);
  view.lastPictureRGBA();  // waits for the drawing
  EXPECT_EQ(view.presentedCount(), 1);
  view.renderPicture(solidPicture(40000, 4, {0, 255, 0}), 40000, 4);
  view.lastPictureRGBA();
  EXPECT_EQ(view.presentedCount(), 1);
  EXPECT_FALSE(view.fail());
  expectColour(pixelAt(view.lastPictureRGBA(), 8, 8), {255, 0, 0});
}

// A view that draws with its programs fails without them; one that converts on the processor
// builds none, and so draws all the same.
TEST_P(YUVRGBGLViewTest, MissingShadersFailOnlyAViewThatDrawsWithThem) {
  const auto resources = platform::AppFolders::resources();
  platform::AppFolders::setResources(home.path());
  YUVRGBGLView view({0, 0, 16, 16}, 1, false);
  // The set-up runs on the view's render thread: the shaders are looked for there.
  view.waitUntilDrawn();
  platform::AppFolders::setResources(resources);
  if (GetParam() == pictureconversion::Way::Processor) {
    EXPECT_FALSE(view.fail());
    view.renderPicture(solidPicture(32, 32, {255, 0, 0}), 32, 32);
    expectColour(pixelAt(view.lastPictureRGBA(), 8, 8), {255, 0, 0});
    return;
  }
  EXPECT_TRUE(view.fail());
  view.renderPicture(solidPicture(32, 32, {255, 0, 0}), 32, 32);
  view.lastPictureRGBA();
  EXPECT_EQ(view.presentedCount(), 0);
  EXPECT_FALSE(view.saveAsImage(home.path() / "none.jpg"));
  EXPECT_FALSE(std::filesystem::exists(home.path() / "none.jpg"));
}

TEST_P(YUVRGBGLViewTest, FactoryAndUpdatePlaceTheViewAndKeepItsDrawable) {
  auto view = YUVRGBGLView::createViewWithBounds({0, 0, 100, 100}, 100, 50, true, true, 1);
  EXPECT_EQ(view->frame(), Rect(0, 25, 100, 50));
  EXPECT_EQ(view->contentScaleFactor(), 2);
  view->updateViewWithBounds({0, 0, 200, 100}, 100, 50, true, false, 1);
  EXPECT_EQ(view->frame(), Rect(0, 0, 200, 100));
  view->renderPicture(solidPicture(32, 32, {0, 255, 0}), 32, 32);
  auto image = view->lastPictureRGBA();
  EXPECT_EQ(image.width, 200);  // the storage made for 100 x 50 points at scale 2
  EXPECT_EQ(image.height, 100);
  view->destroy();
  EXPECT_TRUE(view->lastPictureRGBA().pixels.empty());
}

// A picture that notes when the view lets it go, as the decoder's pool does.
std::shared_ptr<const PictureData> lentPicture(std::shared_ptr<PictureData> picture, std::atomic<int>& returned) {
  PictureData* raw = picture.get();
  return {raw, [picture = std::move(picture), &returned](const PictureData*) mutable {
            picture.reset();
            ++returned;
          }};
}

TEST_P(YUVRGBGLViewTest, TheRenderThreadDrawsWhatTheCallingThreadDraws) {
  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};
  struct Step {
    int width, height;
    std::array<Rgb, 4> colours;
    float gammaGreen, color;
  } steps[] = {
      {64, 48, {red, green, blue, white}, 1, 1},
      {80, 61, {white, blue, green, red}, 1, 1},  // new size, odd height: new textures
      {80, 61, {green, green, red, red}, 2, 1},   // gamma applied
      {80, 61, {blue, red, white, green}, 1, 0.5},
      {50, 40, {red, white, white, blue}, 1, 1},
  };
  YUVRGBGLView threaded({0, 0, 40, 30}, 2, false);
  YUVRGBGLView inline_({0, 0, 40, 30}, 2, false, YUVRGBGLView::Drawing::OnCallingThread);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << step.width << "x" << step.height << " gamma " << step.gammaGreen);
    std::shared_ptr<PictureData> picture = quadrantPicture(step.width, step.height, step.colours);
    for (YUVRGBGLView* view : {&threaded, &inline_}) {
      view->setGammaGreen(step.gammaGreen);
      view->setColor(step.color);
      view->renderPicture(picture, step.width, step.height);
    }
    auto fromThread = threaded.lastPictureRGBA();
    auto fromCaller = inline_.lastPictureRGBA();
    ASSERT_EQ(fromThread.width, 80);
    ASSERT_EQ(fromThread.height, 60);
    EXPECT_TRUE(fromThread.pixels == fromCaller.pixels);
  }
  EXPECT_EQ(threaded.presentedCount(), std::size(steps));
}

TEST_P(YUVRGBGLViewTest, PicturesAreHeldUntilDrawnAndAllGoBackWhenTheViewStops) {
  constexpr int kPictures = 12;
  std::atomic<int> returned{0};
  auto view = std::make_unique<YUVRGBGLView>(Rect{0, 0, 1024, 768}, 2, false);
  std::shared_ptr<PictureData> big = solidPicture(1920, 1080, {200, 30, 90});
  std::shared_ptr<PictureData> first = solidPicture(64, 48, {0, 0, 255});
  view->renderPicture(lentPicture(first, returned), 64, 48);
  first.reset();
  view->waitUntilDrawn();
  EXPECT_EQ(view->presentedCount(), 1);
  EXPECT_EQ(returned, 1) << "a drawn picture goes back";
  // Stop while pictures are queued and one is being drawn: destroy waits for that one only, and
  // every picture comes back, drawn or not.
  for (int i = 0; i < kPictures; ++i) {
    view->renderPicture(lentPicture(std::make_shared<PictureData>(1920, 1080, AV_PIX_FMT_YUV420P), returned), 1920,
                        1080);
  }
  view->destroy();
  EXPECT_EQ(returned, kPictures + 1);
  view->renderPicture(lentPicture(std::move(big), returned), 1920, 1080);  // after the stop: given back at once
  EXPECT_EQ(returned, kPictures + 2);
  view->waitUntilDrawn();  // nothing to wait for once stopped
  EXPECT_TRUE(view->lastPictureRGBA().pixels.empty());
  view.reset();
}

// A view its owner holds by a shared_ptr (as a session does) leaves the end of its graphics to
// its render thread: the owner may let it go at once, every picture still comes back, and the
// view lives until its graphics are freed, which the program's end waits for.
TEST_P(YUVRGBGLViewTest, AViewHeldByItsOwnerEndsItsGraphicsOffTheCallersThread) {
  constexpr int kPictures = 6;
  std::atomic<int> returned{0};
  auto view = std::make_shared<YUVRGBGLView>(Rect{0, 0, 1024, 768}, 2, false);
  view->waitUntilDrawn();
  for (int i = 0; i < kPictures; ++i) {
    view->renderPicture(lentPicture(std::make_shared<PictureData>(1920, 1080, AV_PIX_FMT_YUV420P), returned), 1920,
                        1080);
  }
  view->destroy();
  EXPECT_TRUE(view->lastPictureRGBA().pixels.empty());
  std::weak_ptr<YUVRGBGLView> released = view;
  view.reset();
  platform::FinishingDecoders::waitForAll();
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(returned, kPictures);
}

// A picture prepared before it is handed over: where the view converts on the processor it is on
// the screen as soon as it is handed over, with no turn of the run loop; a picture handed over
// with other adjustments than it was prepared with, or another picture than the one prepared,
// shows its own pixels; every picture goes back, the one prepared and never handed over too.
TEST_P(YUVRGBGLViewTest, APicturePreparedAheadShowsItsOwnPixelsWhenHandedOver) {
  const Rgb orange{230, 120, 20}, blue{20, 60, 200}, green{0, 255, 0};
  const bool atOnce = GetParam() == pictureconversion::Way::Processor;
  std::atomic<int> returned{0};
  platform::Window window(Rect(0, 0, 100, 100));
  window.makeKeyAndVisible();
  auto view = std::make_shared<YUVRGBGLView>(Rect(20, 20, 40, 30), 2, false);
  window.addSubview(view);
  platform::ScreenRenderer screen(platform::Size{100, 100}, 2);
  ASSERT_TRUE(screen.update(&window));
  auto prepare = [&](const std::shared_ptr<const PictureData>& picture) {
    const std::uint8_t* const planes[] = {picture->plane(0), picture->plane(1), picture->plane(2)};
    view->preparePlanes(picture, planes, picture->linesize(), picture->width(), picture->height());
    view->waitUntilDrawn();
  };
  struct Step {
    Rgb colour;
    bool prepared;      // the picture handed over is the one prepared
    float colorFactor;  // set between preparing and handing over: 0 shows the colour in grey
  } steps[] = {{orange, true, 1}, {blue, true, 1}, {green, false, 1}, {orange, true, 0}};
  auto shows = [&](const Step& step) {
    const Rgb pixel = screenPixel(screen, 100, 70);
    if (step.colorFactor == 1) return near(pixel, step.colour);
    return std::abs(pixel.r - pixel.g) <= 3 && std::abs(pixel.g - pixel.b) <= 3 && !near(pixel, step.colour);
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << int(step.colour.r) << "," << int(step.colour.g) << " prepared "
                                    << step.prepared);
    view->setColor(1);
    auto picture = lentPicture(solidPicture(64, 48, step.colour), returned);
    prepare(step.prepared ? picture : lentPicture(solidPicture(64, 48, orange), returned));
    view->setColor(step.colorFactor);
    view->renderPicture(std::move(picture), 64, 48);
    if (atOnce && step.prepared && step.colorFactor == 1) {
      ASSERT_TRUE(screen.update(&window));
      EXPECT_TRUE(shows(step));
    }
    ASSERT_TRUE(platform::RunLoop::main().runUntil(
        [&] {
          screen.update(&window);
          return shows(step);
        },
        testsupport::kPatience));
  }
  prepare(lentPicture(solidPicture(64, 48, blue), returned));
  const int handed = static_cast<int>(std::size(steps)) + 2;  // and the two prepared but not handed over
  view->destroy();
  platform::FinishingDecoders::waitForAll();
  EXPECT_EQ(returned, handed);
}

// A picture converted ahead and handed over counts as drawn once the main run loop turns, with
// no other work queued after it; and where pictures are converted ahead (on the processor), a
// view stopped right after the hand-over keeps it as its last picture (drawing with the
// graphics, a picture handed over is still to be drawn then, and is dropped).
TEST_P(YUVRGBGLViewTest, APicturePreparedAheadAndHandedOverLastIsAccountedFor) {
  const Rgb blue{20, 60, 200}, orange{230, 120, 20};
  for (bool stopAtOnce : {false, true}) {
    if (stopAtOnce && GetParam() != pictureconversion::Way::Processor) continue;
    SCOPED_TRACE(stopAtOnce ? "stopped at once" : "the loop turns");
    auto view = std::make_shared<YUVRGBGLView>(Rect(0, 0, 32, 24), 1, false);
    view->renderPicture(solidPicture(64, 48, blue), 64, 48);
    view->waitUntilDrawn();
    const long before = view->presentedCount();
    std::shared_ptr<const PictureData> picture = solidPicture(64, 48, orange);
    const std::uint8_t* const planes[] = {picture->plane(0), picture->plane(1), picture->plane(2)};
    view->preparePlanes(picture, planes, picture->linesize(), 64, 48);
    view->waitUntilDrawn();
    view->renderPlanes(picture, planes, picture->linesize(), 64, 48);
    if (stopAtOnce) {
      auto last = view->destroyKeepingLastPicture()();
      ASSERT_EQ(last.width, 32);
      expectColour(pixelAt(last, 16, 12), orange);
    } else {
      ASSERT_TRUE(
          platform::RunLoop::main().runUntil([&] { return view->presentedCount() > before; }, testsupport::kPatience));
      expectColour(pixelAt(view->lastPictureRGBA(), 16, 12), orange);
    }
  }
}

TEST_P(YUVRGBGLViewTest, StoppingKeepsTheLastPictureDrawnAndDropsTheQueuedOnes) {
  constexpr int kQueued = 10;
  const Rgb blue{0, 0, 255}, red{255, 0, 0};
  std::atomic<int> returned{0};
  YUVRGBGLView view({0, 0, 512, 384}, 2, false);
  view.renderPicture(solidPicture(1024, 768, blue), 1024, 768);
  view.waitUntilDrawn();
  for (int i = 0; i < kQueued; ++i) view.renderPicture(lentPicture(solidPicture(1024, 768, red), returned), 1024, 768);
  auto last = view.destroyKeepingLastPicture()();
  EXPECT_EQ(returned, kQueued);
  ASSERT_EQ(last.width, 1024);
  ASSERT_EQ(last.height, 768);
  // The count is final, and the picture kept is the last one it counts.
  expectColour(pixelAt(last, 500, 300), view.presentedCount() == 1 ? blue : red);
  EXPECT_TRUE(view.destroyKeepingLastPicture()().pixels.empty());
}

}  // namespace
}  // namespace tandor
