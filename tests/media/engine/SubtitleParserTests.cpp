/*
 * Checks the path of a subtitle from packet to screen, and the settings that suit video decoding
 * to the machine. Packets in several formats go through SubtitleParser, which appends cues with
 * text and times to a list; sweepSubtitles then takes such a list and a position and answers the
 * lines to show. The parser tests compare the cues, the sweep tests the lines and what is left of
 * the list. The last tests cover the half-size limit by model and the thread count under a changed
 * processor mask.
 */
#include "platform/media/SubtitleParser.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>

#include "media/engine/VideoDecoderSettings.h"
#include "platform/media/SubtitleSweep.h"

namespace tandor {
namespace {

using platform::asUtf8, platform::createSubtitleBlock, platform::parseDate, platform::removeOverrideBlocks,
    platform::SubtitleFormat, platform::SubtitleObject, platform::SubtitleParser, platform::sweepSubtitles;

TEST(SubtitleText, ParseDateReadsHoursMinutesAndDecimalSeconds) {
  // A fraction after a point counts and one after a comma is dropped: "01:02:03,500" is 1 * 3600 +
  // 2 * 60 + 3 = 3723. Text without three numeric fields gives 0, so "1:30" is not read as minutes
  // and seconds.
  struct Case {
    const char* text;
    double seconds;
  } cases[] = {
      {"0:00:01.50", 1.5}, {"01:02:03,500", 3723}, {" 00:00:02,500", 2}, {"1:30", 0}, {"a:b:c", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(parseDate(c.text), c.seconds) << c.text;
}

TEST(SubtitleText, BlocksAndOverridesBecomeLines) {
  EXPECT_EQ(createSubtitleBlock("one\\Ntwo\\nthree"), "one\ntwo\nthree");
  // A closed block goes with its braces, but a brace that is never closed stays as text.
  EXPECT_EQ(removeOverrideBlocks("{\\i1}Hello{\\i0}, world {x"), "Hello, world {x");
}

TEST(SubtitleParser, LineFormsCarryTheirOwnTimes) {
  std::vector<SubtitleObject> out;
  SubtitleParser srt(SubtitleFormat::Srt);
  // The packet's own times are 9 and 9, so a result of 1 to 2 shows that the cue's line was used.
  // The end is 2 and not 2.5 because of the comma before its fraction.
  EXPECT_TRUE(srt.processPacket("1\r\n00:00:01,000 --> 00:00:02,500\r\nfirst\r\nsecond\r\n\r\n", 9, 9, out));
  SubtitleParser ssa(SubtitleFormat::Ssa);
  // Nine fields come before the text, so only the first nine commas separate; the one after "two"
  // belongs to the text.
  EXPECT_TRUE(ssa.processPacket("Dialogue: 0,0:00:01.50,0:00:04.00,Default,,0,0,0,,{\\i1}one\\Ntwo, three", 9, 9, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].subtitleText, "first\nsecond");
  EXPECT_DOUBLE_EQ(out[0].startTime, 1);
  EXPECT_DOUBLE_EQ(out[0].endTime, 2);
  EXPECT_EQ(out[1].subtitleText, "one\ntwo, three");
  EXPECT_DOUBLE_EQ(out[1].startTime, 1.5);
  EXPECT_DOUBLE_EQ(out[1].endTime, 4);
}

TEST(SubtitleParser, PacketFormsTakeThePacketsTimes) {
  std::vector<SubtitleObject> out;
  SubtitleParser srt(SubtitleFormat::Srt);
  EXPECT_TRUE(srt.processPacket("top line\r\nbottom line", 1.25, 2.75, out));
  SubtitleParser ass(SubtitleFormat::Ssa);
  EXPECT_TRUE(ass.processPacket("3,0,Default,,0,0,0,,{\\b1}Bold{\\b0}, then plain\\Nnext", 4, 5, out));
  // Too few fields for a text: the packet is refused and adds no cue, as the count of two below
  // confirms.
  EXPECT_FALSE(ass.processPacket("3,0,Default", 4, 5, out));
  SubtitleParser other(SubtitleFormat::Other);
  EXPECT_FALSE(other.processPacket("text", 0, 1, out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].subtitleText, "top line\nbottom line");
  EXPECT_DOUBLE_EQ(out[0].startTime, 1.25);
  EXPECT_DOUBLE_EQ(out[0].endTime, 2.75);
  EXPECT_EQ(out[1].subtitleText, "Bold, then plain\nnext");
}

TEST(SubtitleParser, Mp4TimedTextAndLatin1TextAreRead) {
  std::vector<SubtitleObject> out;
  SubtitleParser movText(SubtitleFormat::MovText);
  // The text's length, the text, then a style box that is not shown.
  const std::string styled = std::string("\0\x0Bhello\nthere", 13) + std::string("\0\0\0\x0Cstyl\0\x01\0\0", 12);
  // The length prefix is 0x000B, 11 bytes for "hello", the line break and "there"; the 12 bytes
  // after them must not reach the text. Both strings are built with explicit sizes because they
  // hold zero bytes.
  EXPECT_TRUE(movText.processPacket(styled, 2, 3, out));
  // One byte cannot hold the two-byte length, so the packet is refused.
  EXPECT_FALSE(movText.processPacket(std::string("\0", 1), 3, 4, out));
  SubtitleParser srt(SubtitleFormat::Srt);
  // The literal is split because a hex escape takes as many hex digits as follow, and the "e"
  // would become part of \xDF.
  EXPECT_TRUE(
      srt.processPacket("Gr\xFC\xDF"
                        "e aus M\xFCnchen",
                        4, 5, out));
  EXPECT_TRUE(srt.processPacket("1\n00:00:06,000 --> 00:00:07,000\nCaf\xE9\n\n", 0, 0, out));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].subtitleText, "hello\nthere");
  EXPECT_DOUBLE_EQ(out[0].startTime, 2);
  EXPECT_EQ(out[1].subtitleText, "Grüße aus München");
  EXPECT_EQ(out[2].subtitleText, "Café");
  // Text that is already UTF-8 must pass unchanged, or its two-byte characters would be converted
  // a second time.
  EXPECT_EQ(asUtf8("Grüße"), "Grüße");
}

TEST(SubtitleParser, SrtStylingTagsAreDroppedAndOtherAngleBracketsKept) {
  std::vector<SubtitleObject> out;
  SubtitleParser srt(SubtitleFormat::Srt);
  // Known tags match in either case and with attributes, while "<tag>" and the lone "<" are text.
  srt.processPacket("<i>leaning</i> <B>bold</B> <u>under</u>\n<font color=\"#ff0000\">red</FONT> 1 < 2 <tag>", 0, 1,
                    out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subtitleText, "leaning bold under\nred 1 < 2 <tag>");
}

// A cue of a hostile file: millions of "<", with their ">" far away or missing. Each is kept as
// text, in one pass over the cue rather than one per "<" (which took minutes).
TEST(SubtitleParser, ACueOfManyOpeningBracketsIsReadInOnePass) {
  // 2 << 20 is 2,097,152 brackets. In the first case only the last one opens a real tag, "<i>", so
  // the expected text has one bracket fewer, then "x".
  const std::string brackets(2 << 20, '<');
  struct Case {
    const char* what;
    std::string packet;
    std::string text;
  } cases[] = {
      {"one closing bracket at the end", brackets + "i>x", brackets.substr(1) + "x"},
      {"no closing bracket", brackets, brackets},
      {"a long tag of no known name", "<" + std::string(2 << 20, 'f') + ">x<b>y",
       "<" + std::string(2 << 20, 'f') + ">xy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SubtitleObject> out;
    SubtitleParser srt(SubtitleFormat::Srt);
    ASSERT_TRUE(srt.processPacket(c.packet, 0, 1, out));
    ASSERT_EQ(out.size(), 1u);
    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of text.
    EXPECT_TRUE(out[0].subtitleText == c.text);
  }
}

TEST(SubtitleParser, AfterAFlushSkipsToTheNextBlankLine) {
  std::vector<SubtitleObject> out;
  SubtitleParser srt(SubtitleFormat::Srt);
  srt.resynchronise();
  // After resynchronise() the text up to the first blank line is dropped as the tail of a cue
  // whose start was not seen; reading starts again at "2".
  srt.processPacket("rest of the old cue\n\n2\n00:00:05,000 --> 00:00:06,000\nnew\n\n", 0, 0, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].subtitleText, "new");
  EXPECT_DOUBLE_EQ(out[0].startTime, 5);
}

TEST(SubtitleSweep, ShowsDueLinesAndClearsExpiredOnesOnlyOnChange) {
  std::vector<SubtitleObject> entries{{"a\nb", 1, 2, false}, {"c", 1.5, 3, false}};
  bool changed = false;
  EXPECT_EQ(sweepSubtitles(entries, 0.5, changed), std::nullopt);
  // A cue is due from its start time itself, and its text is split into one line for each line
  // break.
  EXPECT_EQ(sweepSubtitles(entries, 1.0, changed), (std::vector<std::string>{"a", "b"}));
  changed = false;
  // Nothing begins or ends between 1.0 and 1.2, so the answer is nullopt, meaning leave the screen
  // alone. An empty list, as at 3.5, means clear it.
  EXPECT_EQ(sweepSubtitles(entries, 1.2, changed), std::nullopt);
  changed = false;
  EXPECT_EQ(sweepSubtitles(entries, 1.6, changed), (std::vector<std::string>{"a", "b", "c"}));
  changed = false;
  EXPECT_EQ(sweepSubtitles(entries, 2.5, changed), (std::vector<std::string>{"c"}));
  changed = false;
  EXPECT_EQ(sweepSubtitles(entries, 3.5, changed), std::vector<std::string>{});
  EXPECT_TRUE(entries.empty());
}

std::string repeated(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// What a hostile file's cues can put on screen at once is bounded: the first 16 lines due, each
// cut to 512 bytes before a whole character (the label lays them out on the main thread).
TEST(SubtitleSweep, ShowsAtMostSixteenLinesOfAtMost512Bytes) {
  std::string manyLines;
  std::vector<SubtitleObject> cueEach;
  std::vector<std::string> first16;
  for (int i = 0; i < 10000; ++i) {
    manyLines += "line " + std::to_string(i) + "\n";
    cueEach.push_back({"line " + std::to_string(i), 0, 9, false});
    if (i < 16) first16.push_back("line " + std::to_string(i));
  }
  // In the last case 401 + 55 * 2 = 511 bytes fit. A fifty-sixth character would end at 513, so it
  // is left out whole and the line stays one byte under the limit.
  const std::string e = "\xc3\xa9";  // two bytes
  struct Case {
    const char* what;
    std::vector<SubtitleObject> entries;
    std::vector<std::string> lines;
  } cases[] = {
      {"a cue of ten thousand lines", {{manyLines, 0, 9, false}}, first16},
      {"one line per cue", cueEach, first16},
      {"a line of a megabyte", {{std::string(1 << 20, 'x') + "\nnext", 0, 9, false}}, {std::string(512, 'x'), "next"}},
      // Byte 512 is the second of a character's two.
      {"a cut inside a character",
       {{std::string(401, 'a') + repeated(e, 100), 0, 9, false}},
       {std::string(401, 'a') + repeated(e, 55)}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    bool changed = false;
    auto shown = sweepSubtitles(c.entries, 1, changed);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(*shown == c.lines);
    // Cues beyond the sixteen lines are marked as shown too, not only those whose text came out.
    EXPECT_TRUE(std::all_of(c.entries.begin(), c.entries.end(), [](const auto& entry) { return entry.shown; }));
  }
}

TEST(VideoDecoderSettings, HalfSizeLimitsByModel) {
  struct Case {
    const char* model;
    long pixels;
    bool half;
  } cases[] = {{"iPhone4,1", 921600, true}, {"iPad1,1", 921600, true}, {"iPad2,1", 921600, false},
               {"iPhone2,1", 345600, true}, {"Linux", 921600, false},  {"iPod3,1", 345599, false}};
  // The comparison includes the limit itself, so a picture of exactly that many pixels is to be
  // halved.
  for (const auto& c : cases) EXPECT_EQ(c.pixels >= halfSizeLimitForModel(c.model), c.half) << c.model;
  EXPECT_GE(getNumCores(), 1);
}

TEST(VideoDecoderSettings, DecodingThreadsCountOnlyTheProcessorsThisProcessMayUse) {
  // A process held to fewer processors than the machine has (a shared or pinned host) gets no
  // more decoding threads than it may run at once.
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  // Processor 0 may be outside the allowed set, so the lowest allowed one is looked up; asking for
  // one that is not allowed could fail.
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const int held = getNumCores();
  // The mask is put back before the count is checked, so that the tests that follow do not run on
  // one processor.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(held, 1);
  // The count must be taken afresh at each call: a value kept from an earlier one would not follow
  // the mask.
  EXPECT_EQ(getNumCores(), CPU_COUNT(&before));
}

}  // namespace
}  // namespace tandor
