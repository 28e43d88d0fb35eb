// Subtitle packets: the input chooses the format, each packet's text and times, and where the
// line parser is told to resynchronise; the helpers also read each packet on their own.
#include <cmath>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "platform/media/SubtitleParser.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  static constexpr SubtitleFormat kFormats[] = {SubtitleFormat::Srt, SubtitleFormat::Ssa, SubtitleFormat::Other};
  SubtitleParser parser(kFormats[input.byte() % 3]);
  std::vector<SubtitleObject> entries;
  while (!input.empty()) {
    std::uint8_t control = input.byte();
    if (control == 0xff) {
      parser.resynchronise();
      continue;
    }
    double start = input.byte() / 4.0;
    double end = start + input.byte() / 4.0;
    std::string text = input.text();
    parser.processPacket(text, start, end, entries);
    if (!std::isfinite(parseDate(text))) std::abort();
    (void)createSubtitleBlock(text);
    (void)removeOverrideBlocks(text);
    (void)splitLines(text);
  }
  return 0;
}
