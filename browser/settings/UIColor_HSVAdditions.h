#pragma once
// Hue, saturation and brightness of a colour in the hexcone model.
#include "platform/ui/Color.h"

namespace tandor {

struct HSV {
  float hue = 0;         // degrees, 0..360
  float saturation = 0;  // 0..1
  float value = 0;       // 0..1
};

// Black (value 0) and greys (saturation 0) have hue 0. Where two components tie for the
// largest, red wins over green and green over blue.
HSV HSVfromRGB(float red, float green, float blue);

// The hue as a fraction of the circle (0..1), the saturation and the brightness (the value).
float hue(const platform::Color& color);
float saturation(const platform::Color& color);
float brightness(const platform::Color& color);
inline float value(const platform::Color& color) { return brightness(color); }

}  // namespace tandor
