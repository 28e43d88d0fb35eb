#pragma once
// Turns subtitle packets into entries. Two packet forms arrive from the demultiplexer:
// - the library's text packets, timed by the packet: an SRT packet is the cue's text (its lines
//   become lines of the entry) and an ASS packet is "ReadOrder,Layer,Style,Name,MarginL,
//   MarginR,MarginV,Effect,Text" (the text is what follows the eighth comma);
// - whole lines carrying their own times: SRT cues (number, "a --> b", text, blank line) and
//   "Dialogue:" lines of SSA, parsed line by line.
// - MP4 timed text (mov_text): a 16-bit big-endian length, that many bytes of text, then style
//   boxes, which are left out; timed by the packet as the library's SRT packets are.
// Override blocks "{...}" are removed from SSA text, and "\N" / "\n" become line breaks. Text
// that is not UTF-8 is read as Latin-1 (as subtitle files of older tools are written).
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/SubtitleObject.h"

namespace platform {

enum class SubtitleFormat { Srt, Ssa, MovText, Other };

// The format of a stream of the media library's codec `codecId`; Other for any that is not text.
SubtitleFormat subtitleFormatOf(int codecId);

// "h:m:s" (s may have a "." fraction; reading stops at any other character): seconds, else 0.
double parseDate(std::string_view text);
// The text with each two-character "\N" and "\n" replaced by a line break.
std::string createSubtitleBlock(std::string_view text);
// `text` itself when it is UTF-8; otherwise its bytes read as Latin-1, in UTF-8.
std::string asUtf8(std::string_view text);
// The text without its "{...}" override blocks.
std::string removeOverrideBlocks(std::string_view text);

class SubtitleParser {
 public:
  explicit SubtitleParser(SubtitleFormat format) : format_(format) {}

  // Parses one packet's text; `start` and `end` (seconds) time the library's text packets.
  // Completed entries are appended to `out`; answers whether any was.
  bool processPacket(std::string_view text, double start, double end, std::vector<SubtitleObject>& out);
  // After a flush: the line parser skips to the next blank line.
  void resynchronise() { srtState_ = kResync; }

 private:
  enum SrtState { kNumber = 0, kTiming = 1, kText = 2, kResync = 3 };
  bool parseSrtLine(std::string_view line, std::vector<SubtitleObject>& out);
  bool parseSsaLine(std::string_view line, std::vector<SubtitleObject>& out);

  SubtitleFormat format_;
  SrtState srtState_ = kNumber;
  double srtStart_ = 0;
  double srtEnd_ = 0;
  std::string srtText_;
};

// Splits at "\n", dropping a "\r" before it; an empty text gives no lines.
std::vector<std::string> splitLines(std::string_view text);

}  // namespace platform
