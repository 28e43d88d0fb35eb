/*
 * Converts red, green and blue to hue, saturation and value in one function. The three accessors
 * each run it and keep one part, with the hue scaled from degrees to a fraction.
 */
#include "browser/settings/UIColor_HSVAdditions.h"

#include <algorithm>

namespace tandor {

HSV HSVfromRGB(float red, float green, float blue) {
  float value = std::max({red, green, blue});
  if (value <= 0) return {};
  // The early return above keeps this from dividing by zero. The largest component becomes 1.
  float r = red / value, g = green / value, b = blue / value;
  float largest = std::max({r, g, b});
  float saturation = largest - std::min({r, g, b});
  if (saturation <= 0) return {0, 0, value};
  float hue;
  if (r == largest) {
    hue = 60 * (g - b) / saturation;
    // Red 1, green 0, blue 0.5 gives 60 * -0.5 = -30, which becomes 330.
    if (hue < 0) hue += 360;
  } else if (g == largest) {
    hue = 120 + 60 * (b - r) / saturation;
  } else {
    hue = 240 + 60 * (r - g) / saturation;
  }
  return {hue, saturation, value};
}

float hue(const platform::Color& color) { return HSVfromRGB(color.red, color.green, color.blue).hue / 360; }
float saturation(const platform::Color& color) { return HSVfromRGB(color.red, color.green, color.blue).saturation; }
float brightness(const platform::Color& color) { return HSVfromRGB(color.red, color.green, color.blue).value; }

}  // namespace tandor
