// Text that the platform colours itself stays legible on what is drawn under it: a contrast of
// at least 4.5, whatever tint or background a screen chose.
#include <gtest/gtest.h>

#include "platform/ui/Button.h"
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

// A button of the platform's colours on a dark grey screen (as the settings rows are).
TEST(ButtonTitleColour, ATitleOnADarkBackgroundIsDrawnLegibly) {
  const Color grey{0.25f, 0.25f, 0.25f, 1};
  auto window = std::make_shared<Window>(Rect(0, 0, 320, 100));
  window->setBackgroundColor(grey);
  auto button = std::make_shared<Button>(ButtonType::Custom, Rect(10, 10, 300, 80));
  button->setTitle("Timezone");
  window->addSubview(button);
  window->setHidden(false);
  ScreenRenderer renderer({320, 100}, 1);
  renderer.update(window.get());
  double best = 1;
  for (int y = 10; y < 90; ++y) {
    for (int x = 10; x < 310; ++x) {
      auto p = renderer.pixelAt(x, y);
      best = std::max(best, look::contrastRatio({p.red / 255.0f, p.green / 255.0f, p.blue / 255.0f, 1}, grey));
    }
  }
  EXPECT_GE(best, 4.5);
}

}  // namespace
}  // namespace platform
