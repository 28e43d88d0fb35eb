// The colour picker: the hexcone conversion, what touches on the map and the bar pick, where it
// opens, and what its buttons hand to the delegate.
#include <gtest/gtest.h>

#include "browser/settings/ArchivedColor.h"
#include "browser/settings/ColorPickerViewController.h"
#include "browser/settings/UIColor_HSVAdditions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Window.h"
#include "tests/support/TempHome.h"

namespace {

using platform::Color;
using platform::Point;
using tandor::ColorPickerView;

// Each case lists red, green, blue and alpha with the expected hue in degrees. For {0.5, 0.25,
// 0.25} the largest component gives value 0.5, the spread of 0.25 divided by it gives saturation
// 0.5, and red being largest with green equal to blue gives hue 0. Grey has no spread and black
// has no largest component to divide by, so both must come out as plain zeros.
TEST(HSVAdditions, HexconeValuesOfKnownColours) {
  struct Case {
    Color color;
    float hueDegrees, saturation, value;
  };
  for (const Case& c : {Case{{1, 0, 0, 1}, 0, 1, 1}, Case{{0, 1, 0, 1}, 120, 1, 1}, Case{{0, 0, 1, 1}, 240, 1, 1},
                        Case{{1, 0, 1, 1}, 300, 1, 1}, Case{{1, 1, 0, 1}, 60, 1, 1},  // a red-green tie: red wins
                        Case{{0.5f, 0.25f, 0.25f, 1}, 0, 0.5f, 0.5f}, Case{{0.4f, 0.4f, 0.4f, 1}, 0, 0, 0.4f},
                        Case{{0, 0, 0, 1}, 0, 0, 0}}) {
    // This conversion reports hue in degrees, while tandor::hue() in the next test reports it as a
    // fraction of a full turn.
    auto hsv = tandor::HSVfromRGB(c.color.red, c.color.green, c.color.blue);
    EXPECT_NEAR(hsv.hue, c.hueDegrees, 1e-4);
    EXPECT_NEAR(hsv.saturation, c.saturation, 1e-6);
    EXPECT_NEAR(hsv.value, c.value, 1e-6);
  }
}

// The ranges avoid colours that cannot be converted back uniquely. Hue 1.0 is the same colour as
// 0, so the list stops at 0.999, and at zero saturation or brightness the hue is lost, so both
// start at 0.05.
TEST(HSVAdditions, HueSaturationAndBrightnessSurviveARoundTrip) {
  for (float h : {0.0f, 0.1f, 0.33f, 0.5f, 0.66f, 0.9f, 0.999f}) {
    for (float s : {0.05f, 0.5f, 1.0f}) {
      for (float b : {0.05f, 0.55f, 1.0f}) {
        Color c = Color::withHueSaturationBrightness(h, s, b);
        EXPECT_NEAR(tandor::hue(c), h, 1e-4) << h << " " << s << " " << b;
        EXPECT_NEAR(tandor::saturation(c), s, 1e-5);
        EXPECT_NEAR(tandor::brightness(c), b, 1e-6);
      }
    }
  }
}

// Bytes that are no archive and a value of another type both give an empty result, which callers
// have to test for.
TEST(ArchivedColor, KeepsTheComponentsAndRefusesOtherBytes) {
  Color color{0.25f, 0.5f, 0.75f, 1};
  EXPECT_EQ(tandor::unarchivedColor(platform::Value(tandor::archivedColor(color))), color);
  EXPECT_FALSE(tandor::unarchivedColor(platform::Value(platform::Data{1, 2, 3})));
  EXPECT_FALSE(tandor::unarchivedColor(platform::Value("blue")));
}

// Keeps the delegate's colours in the order they arrive, so a test can check both how many came
// and which came last.
struct Recorder : tandor::ColorPickerViewControllerDelegate {
  std::vector<Color> colors;
  void colorPickerViewControllerDidSelectColor(tandor::ColorPickerViewController&, const Color& color) override {
    colors.push_back(color);
  }
};

class ColorPickerTest : public ::testing::Test {
 protected:
  // Loads the view at once so that its subviews can be used. A test that needs a stored colour
  // must write it to the defaults before calling this.
  tandor::ColorPickerViewController& open() {
    picker = std::make_shared<tandor::ColorPickerViewController>();
    picker->setDelegate(&recorder);
    picker->view();
    return *picker;
  }
  // Members are destroyed in reverse order, so the picker goes first, while the delegate it points
  // to and the temporary home still exist.
  testsupport::TempHome home;
  Recorder recorder;
  std::shared_ptr<tandor::ColorPickerViewController> picker;
};

TEST_F(ColorPickerTest, OpensOnBlackWithoutAStoredColour) {
  auto& view = open().pickerView();
  EXPECT_EQ(picker->defaultsKey(), "QuilmBackgroundColor");
  EXPECT_EQ(view.currentHue(), 0);
  EXPECT_EQ(view.currentSaturation(), 0);
  EXPECT_EQ(view.currentBrightness(), 0);
  // Black has hue 0 and saturation 0, which puts the cross hairs at the map's left edge and at its
  // bottom, y 377. Brightness 0 puts the bar's marker at its right end, x 315.
  EXPECT_EQ(view.crossHairs().center(), (Point{11, 377}));
  EXPECT_EQ(view.brightnessBar().center(), (Point{315, 423}));
  EXPECT_EQ(view.showColor().swatchColor(), Color::black());
}

TEST_F(ColorPickerTest, TouchesOnTheMapAndTheBarPickTheColour) {
  auto& view = open().pickerView();
  // The top left of the map is hue 0 at full saturation. A touch on the map also resets the
  // brightness, here from 0 to 0.55, which is x 150 on the bar: 1 - (150 - 15) / 300.
  view.dispatchTouchEvent({11, 120});
  EXPECT_NEAR(view.currentHue(), 0, 1e-6);
  EXPECT_NEAR(view.currentSaturation(), 1, 1e-6);
  EXPECT_NEAR(view.currentBrightness(), 0.55, 1e-6);  // back to the middle of the bar
  EXPECT_EQ(view.crossHairs().center(), (Point{11, 120}));
  EXPECT_EQ(view.brightnessBar().center(), (Point{150, 423}));
  EXPECT_EQ(view.gradientView().gradientStart(), (Color{1, 0, 0, 1}));

  // The last point inside the map: hue is (308 - 11) / 298, about 0.997, and saturation is 1 -
  // (376 - 120) / 257, about 0.004. Neither reaches its limit.
  view.dispatchTouchEvent({308, 376});
  EXPECT_GT(view.currentHue(), 0.99f);
  EXPECT_LT(view.currentHue(), 1.0f);
  EXPECT_GT(view.currentSaturation(), 0);
  EXPECT_LT(view.currentSaturation(), 0.01f);

  view.dispatchTouchEvent({15, 420});  // the bar's left end: full brightness
  EXPECT_NEAR(view.currentBrightness(), 1.0, 1e-6);
  EXPECT_EQ(view.brightnessBar().center(), (Point{15, 423}));
  // 1 - (300 - 15) / 300 gives 0.05.
  view.dispatchTouchEvent({300, 420});
  EXPECT_NEAR(view.currentBrightness(), 0.05, 1e-6);
  // Outside the map and the bar nothing changes; the map's right edge lies outside.
  view.dispatchTouchEvent({309, 200});
  view.dispatchTouchEvent({100, 390});
  // A touch accepted by the map would have set the brightness back to 0.55, so 0.05 shows that
  // both touches were ignored.
  EXPECT_NEAR(view.currentBrightness(), 0.05, 1e-6);
  EXPECT_EQ(view.crossHairs().center(), (Point{308, 376}));
}

TEST_F(ColorPickerTest, AWindowTouchReachesThePicker) {
  auto& controller = open();
  platform::Window window;
  window.setRootViewController(picker);
  window.makeKeyAndVisible();
  // The touch goes in through the window instead of straight to the picker view, so it also covers
  // the routing. (160 - 11) / 298 is the middle of the hue range, 0.5.
  window.touchBegan(1, {160, 248});
  window.touchEnded(1);
  EXPECT_NEAR(controller.pickerView().currentHue(), (160.0 - 11) / 298, 1e-6);
}

TEST_F(ColorPickerTest, ChooseHandsTheShownColourAndCancelTheStoredOne) {
  Color stored = Color::withHueSaturationBrightness(0.6f, 0.5f, 0.8f);
  // Must be stored before open(), because the loaded view is expected to show it.
  platform::UserDefaults::standard().setObject("QuilmBackgroundColor", platform::Value(tandor::archivedColor(stored)));
  auto& controller = open();
  auto& view = controller.pickerView();
  EXPECT_NEAR(view.currentHue(), 0.6f, 1e-4);
  // Choosing untouched gives the stored colour as the view shows it.
  controller.chooseButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  ASSERT_EQ(recorder.colors.size(), 1u);
  // Compared with a tolerance because the colour has gone through hue, saturation and brightness
  // and back.
  EXPECT_NEAR(recorder.colors[0].blue, stored.blue, 1e-5);
  EXPECT_NEAR(recorder.colors[0].red, stored.red, 1e-5);

  view.dispatchTouchEvent({11, 120});
  controller.chooseButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  // The touch set hue 0 and saturation 1 and returned the brightness to 0.55, replacing all three
  // stored values.
  EXPECT_EQ(recorder.colors.back(), Color::withHueSaturationBrightness(0, 1, 0.55f));
  controller.cancelButton()->sendActionsForControlEvents(platform::ControlEventTouchUpInside);
  // Cancel gives back the stored colour exactly, even after another one was touched and chosen.
  // The picker only reports to the delegate, and the stored entry is still there afterwards.
  EXPECT_EQ(recorder.colors.back(), stored);
  EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("QuilmBackgroundColor"));
}

}  // namespace
