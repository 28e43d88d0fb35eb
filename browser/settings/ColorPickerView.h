#pragma once
// The colour picker's view: a colour map (hue left to right, saturation top to bottom) with a
// crosshair, a brightness bar from the full colour to black with a marker, and a swatch of the
// colour shown. Touches on the map pick hue and saturation (and put the brightness back to the
// middle of the bar); touches on the bar pick the brightness.
#include <memory>

#include "browser/settings/ColorPickerParts.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace tandor {

class ColorPickerView : public platform::View {
 public:
  static inline const platform::Rect kColorMatrixFrame{11, 120, 298, 257};
  static inline const platform::Rect kGradientFrame{10, 404, 300, 40};
  static constexpr double kMarkerY = 423;
  static constexpr double kMarkerAfterMapTouchX = 150;
  static constexpr double kMoveSeconds = 0.4;

  // Builds the map, the bar, the swatch, the crosshair and the marker in `frame`.
  explicit ColorPickerView(platform::Rect frame);

  // Shows `color`: its hue, saturation and brightness, with the crosshair and marker moved at once.
  void setColor(const platform::Color& color);
  platform::Color getColorShown() const;

  void dispatchTouchEvent(platform::Point p);
  void updateHueSatWithMovement(platform::Point p);
  void updateBrightnessWithMovement(platform::Point p);
  static void animateViewToPosition(platform::View& view, platform::Point p);

  float currentHue() const { return currentHue_; }
  float currentSaturation() const { return currentSaturation_; }
  float currentBrightness() const { return currentBrightness_; }
  const platform::Color& currentColor() const { return currentColor_; }

  GradientView& gradientView() const { return *gradientView_; }
  ColorSwatchView& showColor() const { return *showColor_; }
  platform::ImageView& crossHairs() const { return *crossHairs_; }
  platform::ImageView& brightnessBar() const { return *brightnessBar_; }

  void touchesBegan(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;
  void touchesMoved(const std::vector<platform::Touch*>& touches, const platform::Event& event) override;

 private:
  std::shared_ptr<GradientView> gradientView_;
  std::shared_ptr<ColorSwatchView> showColor_;
  std::shared_ptr<platform::ImageView> crossHairs_;
  std::shared_ptr<platform::ImageView> brightnessBar_;
  float currentBrightness_ = 0.5f;
  float currentHue_ = 0;
  float currentSaturation_ = 0;
  platform::Color currentColor_;
};

}  // namespace tandor
