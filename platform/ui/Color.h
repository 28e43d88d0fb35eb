#pragma once
// A colour as red, green, blue and alpha components from 0 to 1.
#include <algorithm>
#include <cmath>

namespace platform {

struct Color {
  float red = 0, green = 0, blue = 0, alpha = 0;

  static Color clear() { return {}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  static Color gray(float white, float alpha = 1) { return {white, white, white, alpha}; }
  // The colour of a hue (0..1 around the colour circle), saturation and brightness; each is
  // clamped to 0..1 first.
  static Color withHueSaturationBrightness(float hue, float saturation, float brightness, float alpha = 1) {
    float h = std::clamp(hue, 0.0f, 1.0f) * 6, s = std::clamp(saturation, 0.0f, 1.0f),
          v = std::clamp(brightness, 0.0f, 1.0f);
    if (h >= 6) h = 0;
    int sector = static_cast<int>(std::floor(h));
    float f = h - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    switch (sector) {
      case 0: return {v, t, p, alpha};
      case 1: return {q, v, p, alpha};
      case 2: return {p, v, t, alpha};
      case 3: return {p, q, v, alpha};
      case 4: return {t, p, v, alpha};
      default: return {v, p, q, alpha};
    }
  }
  bool operator==(const Color&) const = default;
};

}  // namespace platform
