// Text that the platform colours itself stays legible on what is drawn under it: a contrast of
// at least 4.5, whatever tint or background a screen chose.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Look.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ScreenRenderer.h"
#include "platform/ui/TabBar.h"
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
    bool barBelow;  // a dark bar drawn under the button, beside it in the window (a browser's bottom bar)
  };
  for (const Case& c : {Case{"dark screen", {0.25f, 0.25f, 0.25f, 1}, nullptr, false},
                        Case{"grey picture", {0.94f, 0.94f, 0.96f, 1}, "action-normal-bw.png", false},
                        Case{"dark bar on a black screen", Color::black(), nullptr, true}}) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 100));
    window->setBackgroundColor(c.screen);
    if (c.barBelow) {
      auto bar = std::make_shared<NavigationBar>(Rect(0, 0, 320, 100));
      bar->setBarStyle(BarStyle::Black);
      window->addSubview(bar);
    }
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

// A tab bar draws each item's picture as its shape in the item's colour (the tint when
// selected), so that the dark pictures of the file manager's tabs show on the dark bar.
TEST(TabBarItemPicture, EachPictureIsDrawnInItsItemsColour) {
  auto window = std::make_shared<Window>(Rect(0, 0, 200, 60));
  auto bar = std::make_shared<TabBar>(Rect(0, 0, 200, 60));
  auto picture = Image::named("folder_24.png");
  ASSERT_TRUE(picture);
  auto selected = std::make_shared<TabBarItem>("Documents", picture, 0);
  auto other = std::make_shared<TabBarItem>("Playlists", picture, 1);
  bar->setItems({selected, other});
  bar->setSelectedItem(selected.get());
  window->addSubview(bar);
  window->setHidden(false);
  ScreenRenderer drawn({200, 60}, 1);
  drawn.update(window.get());
  auto countOf = [&](int x0, Color colour) {
    long count = 0;
    for (int y = 4; y < 34; ++y) {
      for (int x = x0 + 35; x < x0 + 65; ++x) {
        auto p = drawn.pixelAt(x, y);
        count += std::abs(p.red - colour.red * 255) < 30 && std::abs(p.green - colour.green * 255) < 30 &&
                 std::abs(p.blue - colour.blue * 255) < 30;
      }
    }
    return count;
  };
  EXPECT_GT(countOf(0, look::kTint), 40);
  EXPECT_GT(countOf(100, look::kInactive), 40);
  EXPECT_GE(look::contrastRatio(look::kInactive, look::kDarkBar), 4.5);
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
