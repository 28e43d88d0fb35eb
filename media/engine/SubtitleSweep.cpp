/*
 * Drops the subtitles whose end has passed, marks those that are due, and rebuilds the displayed
 * lines only after a change.
 */
#include "media/engine/SubtitleSweep.h"

#include "media/engine/SubtitleParser.h"

namespace tandor {

std::optional<std::vector<std::string>> sweepSubtitles(std::vector<SubtitleObject>& entries, double clock,
                                                       bool& changed) {
  for (auto it = entries.begin(); it != entries.end();) {
    if (clock > it->endTime) {
      it = entries.erase(it);
      changed = true;
      continue;
    }
    if (!it->shown && clock >= it->startTime) {
      it->shown = true;
      changed = true;
    }
    ++it;
  }
  // `changed` is not cleared here, so a caller passing true gets the lines anyway; an empty list,
  // unlike nullopt, means that nothing is on show now.
  if (!changed) return std::nullopt;
  std::vector<std::string> lines;
  for (auto& entry : entries) {
    if (entry.startTime > clock) continue;
    entry.shown = true;
    for (auto& line : splitLines(entry.subtitleText)) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace tandor
