#pragma once
// One parsed subtitle entry: its text (lines apart by "\n"), when it is due and expires, and
// whether it has been found due.
#include <string>

namespace platform {

struct SubtitleObject {
  std::string subtitleText;
  double startTime = 0;
  double endTime = 0;
  bool shown = false;
};

}  // namespace platform
