#include "platform/media/SubtitleSweep.h"

#include "platform/media/SubtitleParser.h"

namespace platform {

namespace {

// What is shown at once: more lines than any subtitle has, each longer than a line on screen. The
// label lays its text out on the main thread, and a hostile file's cue of thousands of lines took
// it many seconds at every drawing.
constexpr std::size_t kMostLinesShown = 16;
constexpr std::size_t kLongestLineShown = 512;

// The line cut to the longest shown, before a whole UTF-8 character.
std::string shownLine(std::string line) {
  if (line.size() <= kLongestLineShown) return line;
  std::size_t end = kLongestLineShown;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line;
}

}  // namespace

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
  if (!changed) return std::nullopt;
  std::vector<std::string> lines;
  for (auto& entry : entries) {
    if (entry.startTime > clock) continue;
    entry.shown = true;
    if (lines.size() == kMostLinesShown) continue;
    for (auto& line : splitLines(entry.subtitleText)) {
      if (lines.size() == kMostLinesShown) break;
      lines.push_back(shownLine(std::move(line)));
    }
  }
  return lines;
}

}  // namespace platform
