#include <gtest/gtest.h>

#include "platform/media/SubtitleParser.h"

namespace platform {
namespace {

// After a seek the parser resynchronises; cues that arrive as packet text (the demultiplexer's
// form) must still be taken, or a chosen subtitle stream stays silent after any seek.
TEST(SubtitleResyncTest, PacketTextCuesAreTakenAfterAResynchronisation) {
  SubtitleParser parser(SubtitleFormat::Srt);
  std::vector<SubtitleObject> entries;
  parser.resynchronise();
  EXPECT_TRUE(parser.processPacket("first line\r\nsecond line", 1.5, 2.5, entries));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].subtitleText, "first line\nsecond line");
  EXPECT_EQ(entries[0].startTime, 1.5);
  EXPECT_TRUE(parser.processPacket("next", 3, 4, entries));
  EXPECT_EQ(entries.size(), 2u);
}

}  // namespace
}  // namespace platform
