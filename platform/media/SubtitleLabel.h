#pragma once
// The label that shows a movie's subtitle lines over the foot of its picture, as both players
// show them: white text with a black shadow (readable over a light picture), centred, its font
// and band sized for the width of the picture's area.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace platform {

// A hidden label for an area `width` points wide.
std::shared_ptr<Label> makeSubtitleLabel(double width);
// Shows `lines` in `label` over the foot of `area` (its own coordinates from 0, 0); none hides it.
void showSubtitleLines(Label& label, const std::vector<std::string>& lines, Size area);

}  // namespace platform
