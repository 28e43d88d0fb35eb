/*
 * Scans ascending times until one passes the clock: 1, 2, 3 at clock 2.5 give index 1.
 */
#include "platform/media/DuePictures.h"

namespace platform {

std::optional<std::size_t> latestDuePicture(std::span<const double> times, std::optional<double> clock) {
  std::optional<std::size_t> due;
  if (!clock) return due;
  for (std::size_t i = 0; i < times.size() && times[i] <= *clock; ++i) due = i;
  return due;
}

}  // namespace platform
