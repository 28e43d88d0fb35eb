/*
 * Paints two parts of a colour picker: a strip fading from a colour to black, and a rounded,
 * outlined swatch. The strip draws from a cached start colour, so setupGradient must run again
 * after theColor_ changes.
 */
#include "browser/settings/ColorPickerParts.h"

#include "browser/settings/UIColor_HSVAdditions.h"
#include "platform/ui/Canvas.h"

namespace tandor {

namespace {
constexpr double kGradientWidth = 300;
constexpr double kGradientClipHeight = 60;
constexpr double kSwatchCornerRadius = 7;
}  // namespace

void GradientView::setupGradient() {
  // Full brightness and opacity make a dark and a light shade of one hue and saturation give the
  // same strip.
  start_ = platform::Color::withHueSaturationBrightness(hue(theColor_), saturation(theColor_), 1.0f, 1.0f);
  setNeedsDisplay();
}

void GradientView::draw(platform::Canvas& canvas) const {
  View::draw(canvas);
  canvas.fillLinearGradient(platform::Rect(0, 0, kGradientWidth, kGradientClipHeight), {0, 0}, {kGradientWidth, 0},
                            start_, platform::Color::black());
}

void ColorSwatchView::draw(platform::Canvas& canvas) const {
  View::draw(canvas);
  platform::Rect b = bounds();
  // A swatch with no colour set is painted white.
  canvas.fillRoundedRect(b, kSwatchCornerRadius, swatchColor_.value_or(platform::Color::white()));
  canvas.strokeRoundedRect(b, kSwatchCornerRadius, platform::Color::gray(0.333f), 1);
}

}  // namespace tandor
