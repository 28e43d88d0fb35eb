#pragma once
// Which of the pictures waiting in order for the display is the one to go on with: the latest
// one due by the movie's clock. Those before it would only be shown late, one after another,
// keeping the pictures behind the sound: they are passed over, never shown after it.
#include <cstddef>
#include <optional>
#include <span>

namespace platform {

// The index in `times` (the waiting pictures' times, in order) of the latest one at or before
// `clock`; nullopt when none is due yet or the clock does not run.
std::optional<std::size_t> latestDuePicture(std::span<const double> times, std::optional<double> clock);

}  // namespace platform
