// Text that the platform colours itself stays legible on what is drawn under it: a contrast of
// at least 4.5, whatever tint or background a screen chose.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Look.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// The colour of bar items stays legible whatever the tint: a white tint on a light bar (as the
// list screens give their toolbars) and the platform's own tint on its light bar.
TEST(BarItemColour, ItemsKeepAContrastOfAtLeastFourAndAHalfOnTheirBar) {
  struct Case {
    BarStyle style;
    Color tint;
  };
  for (const Case& c : {Case{BarStyle::Default, Color::white()}, Case{BarStyle::Default, Color::clear()},
                        Case{BarStyle::Default, look::kTint}, Case{BarStyle::Black, Color::black()}}) {
    Color background = barBackground(c.style);
    EXPECT_GE(look::contrastRatio(barItemColor(c.style, c.tint, background), background), 4.5)
        << "tint " << c.tint.red << "," << c.tint.green << "," << c.tint.blue;
  }
}

// A button of the platform's colours keeps its title legible on what is drawn under it: a dark
// grey screen, or the grey picture that the settings rows' buttons are painted with on a light
// screen. Each pixel the title changed is measured against the same pixel without the title.
TEST(ButtonTitleColour, ATitleIsDrawnLegiblyOnWhatIsUnderIt) {
  struct Case {
    const char* name;
    Color screen;
    const char* picture;
  };
  for (const Case& c : {Case{"dark screen", {0.25f, 0.25f, 0.25f, 1}, nullptr},
                        Case{"grey picture", {0.94f, 0.94f, 0.96f, 1}, "action-normal-bw.png"}}) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 100));
    window->setBackgroundColor(c.screen);
    auto button = std::make_shared<Button>(ButtonType::Custom, Rect(10, 10, 300, 40));
    if (c.picture) {
      auto picture = Image::named(c.picture);
      ASSERT_TRUE(picture);
      button->setBackgroundImage(picture->stretchableImageWithLeftCapWidthTopCapHeight(12, 0), ControlStateNormal);
    }
    window->addSubview(button);
    window->setHidden(false);
    ScreenRenderer bare({320, 100}, 1);
    bare.update(window.get());
    button->setTitle("Timezone");
    ScreenRenderer titled({320, 100}, 1);
    titled.update(window.get());
    double best = 1;
    for (int y = 10; y < 50; ++y) {
      for (int x = 10; x < 310; ++x) {
        auto under = bare.pixelAt(x, y), text = titled.pixelAt(x, y);
        best = std::max(best, look::contrastRatio({text.red / 255.0f, text.green / 255.0f, text.blue / 255.0f, 1},
                                                  {under.red / 255.0f, under.green / 255.0f, under.blue / 255.0f, 1}));
      }
    }
    EXPECT_GE(best, 4.5);
  }
}

// A button whose image and title together are wider than it draws both inside its own frame:
// the title gives way, and the buttons beside it stay uncovered.
TEST(ButtonContent, AnImageAndATitleStayInsideTheButton) {
  auto window = std::make_shared<Window>(Rect(0, 0, 200, 80));
  window->setBackgroundColor(Color::black());
  auto button = std::make_shared<Button>(ButtonType::Custom, Rect(80, 30, 35, 35));
  window->addSubview(button);
  window->setHidden(false);
  ScreenRenderer bare({200, 80}, 1);
  bare.update(window.get());
  auto image = Image::named("drag_hand.png");
  ASSERT_TRUE(image);
  button->setImage(image);
  button->setTitle("\u21c4 mode");
  ScreenRenderer drawn({200, 80}, 1);
  drawn.update(window.get());
  long inside = 0, outside = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) {
      auto a = bare.pixelAt(x, y), b = drawn.pixelAt(x, y);
      bool changed = a.red != b.red || a.green != b.green || a.blue != b.blue;
      bool within = x >= 80 && x < 115 && y >= 30 && y < 65;
      (within ? inside : outside) += changed;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

}  // namespace
}  // namespace platform
