/*
 * Cuts times given in seconds into clock fields and prints them zero-padded, reading the duration
 * only for the tablet.
 */
#include "media/PlayerTimeText.h"

#include <cmath>

#include "platform/foundation/Text.h"

namespace tandor {

namespace {

struct Clock {
  int hours, minutes, seconds;
};

// Negative, NaN and infinite times count as 0, and fractions are dropped: 3725.9 gives 1, 2 and 5,
// shown as 01:02:05.
Clock clockOf(double time) {
  auto whole = static_cast<long long>(std::isfinite(time) && time > 0 ? time : 0);
  return {static_cast<int>(whole / 3600 % 100), static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60)};
}

}  // namespace

std::string playerTimeText(double seconds, double duration, bool tablet) {
  Clock t = clockOf(seconds);
  if (!tablet) return platform::text::format("%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
  Clock d = clockOf(duration);
  return platform::text::format("%02d:%02d:%02d / %02d:%02d:%02d", t.hours, t.minutes, t.seconds, d.hours, d.minutes,
                                d.seconds);
}

}  // namespace tandor
