/*
 * Feeds fixed inputs to free functions that format a time, choose a display, gather tags and build
 * a file URL, then compares the values returned. No screen or player is made and no file is
 * opened, so the tests share no state and may run in any order. The first two go through tables
 * with EXPECT, so a failing row is named by its input and the rows after it still run.
 */
#include <gtest/gtest.h>

#include "media/FileURL.h"
#include "media/Mp3Tags.h"
#include "media/PlayerDisplay.h"
#include "media/PlayerTimeText.h"
#include "platform/net/PercentEncoding.h"

namespace tandor {
namespace {

TEST(PlayerTimeTextTest, TabletShowsTimeAndDurationPhoneOnlyTheTime) {
  struct Case {
    double time, duration;
    bool tablet;
    const char* expected;
  };
  const double threeHours = 3 * 3600 + 5 * 60 + 9, oneHour = 3600 + 2 * 60 + 3;
  // The hours keep two digits, so 100 h and 1 s reads 00:00:01. Fractions are cut, not rounded
  // (59.99 gives 00:00:59), and negative times read as zero.
  for (const auto& c : std::vector<Case>{{oneHour, threeHours, true, "01:02:03 / 03:05:09"},
                                         {oneHour, threeHours, false, "01:02:03"},
                                         {100 * 3600 + 1, 0, false, "00:00:01"},
                                         {59.99, 60, true, "00:00:59 / 00:01:00"},
                                         {-1, -5, true, "00:00:00 / 00:00:00"}}) {
    EXPECT_EQ(playerTimeText(c.time, c.duration, c.tablet), c.expected) << c.time;
  }
}

TEST(PlayerDisplayTest, TheLowerCasedSuffixChoosesTheDisplay) {
  struct Case {
    const char* item;
    PlayerDisplay expected;
  };
  // The dot counts: "/d/mp4" merely ends in the letters and goes to the engine, as do suffixes
  // with no display of their own.
  for (const auto& c : std::vector<Case>{{"/d/clip.mp4", PlayerDisplay::MoviePlayer},
                                         {"http://h/a.m4v", PlayerDisplay::MoviePlayer},
                                         {"/d/a.mov", PlayerDisplay::MoviePlayer},
                                         {"/d/a.m4p", PlayerDisplay::MoviePlayer},
                                         {"/d/a.mpv", PlayerDisplay::MoviePlayer},
                                         {"/d/report.pdf", PlayerDisplay::Document},
                                         {"/d/page.html", PlayerDisplay::Document},
                                         {"/d/song.mp3", PlayerDisplay::MediaEngine},
                                         {"/d/film.mkv", PlayerDisplay::MediaEngine},
                                         {"/d/mp4", PlayerDisplay::MediaEngine}}) {
    EXPECT_EQ(playerDisplayFor(c.item), c.expected) << c.item;
  }
}

TEST(Mp3TagsTest, TheLastValueOfEachKeyAndTheLastArtworkWin) {
  using platform::MetadataItem;
  // Title and artwork come twice, and the first title comes before the album, so both replacement
  // and output order are put to the test.
  std::vector<MetadataItem> items = {{"title", "Old", std::nullopt},
                                     {"albumName", "Album", std::nullopt},
                                     {"artwork", std::nullopt, platform::Data{1}},
                                     {"title", "Song", std::nullopt},
                                     {"artist", "Band", std::nullopt},
                                     {"artwork", std::nullopt, platform::Data{2}}};
  Mp3Tags tags = mp3Tags(items);
  EXPECT_EQ(tags.text, "Album:  Album\r\nTitle   :  Song\r\nArtist  :  Band");
  EXPECT_EQ(tags.artwork, platform::Data{2});

  Mp3Tags titleOnly = mp3Tags({{"title", "Alone", std::nullopt}});
  // Without an album its line break still stands, so the text begins with an empty line; a missing
  // artist adds nothing.
  EXPECT_EQ(titleOnly.text, "\r\nTitle   :  Alone");
  EXPECT_FALSE(titleOnly.artwork);
  EXPECT_EQ(mp3Tags({}).text, "");
}

TEST(FileURLTest, PathsRoundTripThroughEscapes) {
  // Unescaped, '#' would start a fragment, '?' a query and '%' an escape, and the path would come
  // back cut or changed.
  for (std::string path : {"/home/u/Documents/a b#c?.html", "/d/caf\u00e9 %.txt", "/plain"}) {
    std::string url = fileURL(path);
    EXPECT_TRUE(url.starts_with("file:///")) << url;
    EXPECT_EQ(url.find(' '), std::string::npos);
    // Cuts seven characters, leaving the third slash, which is the path's own first one.
    EXPECT_EQ(platform::percentDecode(url.substr(std::string_view("file://").size())), path);
  }
}

}  // namespace
}  // namespace tandor
