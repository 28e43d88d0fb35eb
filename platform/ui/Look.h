#pragma once
// The screen's one flat look: the colours and sizes every kind of view draws with.
#include <algorithm>
#include <cmath>

#include "platform/ui/Color.h"

namespace platform::look {

inline constexpr Color kTint{0.0f, 0.48f, 1.0f, 1.0f};
inline constexpr Color kText{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color kSecondaryText{0.45f, 0.45f, 0.47f, 1.0f};
inline constexpr Color kPlaceholder{0.7f, 0.7f, 0.72f, 1.0f};
inline constexpr Color kBar{0.96f, 0.96f, 0.97f, 1.0f};
inline constexpr Color kDarkBar{0.1f, 0.1f, 0.1f, 1.0f};
inline constexpr Color kSeparator{0.78f, 0.78f, 0.8f, 1.0f};
inline constexpr Color kTrack{0.88f, 0.88f, 0.9f, 1.0f};
inline constexpr Color kSelection{0.82f, 0.9f, 1.0f, 1.0f};
inline constexpr Color kGroupedBackground{0.94f, 0.94f, 0.96f, 1.0f};
inline constexpr Color kDestructive{1.0f, 0.23f, 0.19f, 1.0f};
inline constexpr Color kOn{0.2f, 0.78f, 0.35f, 1.0f};
inline constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.4f};
inline constexpr Color kPanel{0.97f, 0.97f, 0.97f, 1.0f};
inline constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color kInactive{0.6f, 0.6f, 0.6f, 1.0f};

// The contrast of two opaque colours, from 1 (none) to 21 (black on white), as the web's
// accessibility guidelines measure it.
inline double contrastRatio(Color a, Color b) {
  auto luminance = [](Color c) {
    auto linear = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text of `text`'s hue that reads on `background` (a contrast of at least 4.5): the colour
// itself when it does, else darkened on a light background or lightened on a dark one.
inline Color legibleOn(Color text, Color background) {
  constexpr double kLeast = 4.5;
  Color towards = contrastRatio(background, Color::black()) >= contrastRatio(background, Color::white())
                      ? Color::black()
                      : Color::white();
  Color c = text;
  for (int step = 1; step <= 10 && contrastRatio(c, background) < kLeast; ++step) {
    float t = step / 10.0f;
    c = {text.red + (towards.red - text.red) * t, text.green + (towards.green - text.green) * t,
         text.blue + (towards.blue - text.blue) * t, text.alpha};
  }
  return c;
}

// A colour made fainter, as disabled controls show theirs.
inline Color faded(Color c, float alpha = 0.35f) { return {c.red, c.green, c.blue, c.alpha * alpha}; }

inline constexpr double kCornerRadius = 6;
inline constexpr double kBarTitleSize = 17;
inline constexpr double kBodySize = 17;
inline constexpr double kSmallSize = 13;

}  // namespace platform::look
