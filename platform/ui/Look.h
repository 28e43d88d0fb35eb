#pragma once
// The screen's one flat look: the colours and sizes every kind of view draws with.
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

// A colour made fainter, as disabled controls show theirs.
inline Color faded(Color c, float alpha = 0.35f) { return {c.red, c.green, c.blue, c.alpha * alpha}; }

inline constexpr double kCornerRadius = 6;
inline constexpr double kBarTitleSize = 17;
inline constexpr double kBodySize = 17;
inline constexpr double kSmallSize = 13;

}  // namespace platform::look
