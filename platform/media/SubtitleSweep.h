#pragma once
// The half-second look at the parsed entries against the time of the picture shown: expired
// entries go, entries come due are marked, and when anything changed the lines to show now.
#include <optional>
#include <string>
#include <vector>

#include "platform/media/SubtitleObject.h"

namespace platform {

// `changed` carries the parser's news in and this sweep's out; the lines (possibly none, which
// clears the screen) when it is set: the first 16 lines due, each cut to 512 bytes at most.
std::optional<std::vector<std::string>> sweepSubtitles(std::vector<SubtitleObject>& entries, double clock,
                                                       bool& changed);

}  // namespace platform
