#pragma once
// The player's time text: "hh:mm:ss / hh:mm:ss" (time and duration) on the tablet, "hh:mm:ss"
// on the phone; hours wrap at 100.
#include <string>

namespace tandor {

std::string playerTimeText(double seconds, double duration, bool tablet);

}  // namespace tandor
