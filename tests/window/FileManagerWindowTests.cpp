// The file manager in the real window: a person reaches it with the download button, opens each
// kind of document that Documents lists by clicking its row (a picture, a PDF, a video, a song), drives
// the player's bar (pause, play, seek) and deletes a file, all with the X server's own mouse; what
// happened is read from the window's pixels and from the disk.
#include <cstdlib>
#include <filesystem>

#include "tests/support/TwoColourPdf.h"
#include "tests/window/DocumentsWindowFixture.h"

namespace windowtests {
namespace {

namespace fs = std::filesystem;

// The colours of the documents, each told apart from the program's own.
const Pixel kPictureOrange{240, 128, 32};
const Pixel kVideoRed{230, 20, 20};
const Pixel kVideoGreen{20, 200, 40};
const Pixel kVideoBlue{30, 40, 220};
const Pixel kCoverCyan{32, 192, 192};
// The progress bar's filled part.
const Pixel kProgressBlue{0, 122, 255};

// Places in the window (768 x 1024 points): the edit button of the list's toolbar, and the
// player's "Done" button, play button and progress bar.
constexpr int kManageX = 721, kManageY = 952;
constexpr int kDoneX = 35, kDoneY = 21;
constexpr int kPlayX = 27, kBarY = 909, kBarLeft = 67, kBarRight = 580;
// A spot of the bar's lower row where it has no control.
constexpr int kBarIdleX = 700, kBarIdleY = kBarY + 44;
// A point of the video's picture, away from the panels, and the band its square crosses (the
// 320 x 240 video fills the width, in the middle of the height).
constexpr int kPictureX = 600, kPictureY = 400;
constexpr int kSquareTop = 440, kSquareBottom = 540;

// How far the progress bar is filled, in pixels.
int progress(const WindowPicture& picture) {
  int filled = 0;
  for (int x = kBarLeft; x <= kBarRight; ++x) filled += near(picture.at(x, kBarY), kProgressBlue, 12);
  return filled;
}

// The play button's glyph: which of its pixels are light.
std::vector<bool> playButton(const WindowPicture& picture) {
  std::vector<bool> light;
  for (int y = kBarY - 12; y < kBarY + 12; ++y) {
    for (int x = kPlayX - 12; x < kPlayX + 12; ++x)
      light.push_back(std::min({picture.at(x, y).red, picture.at(x, y).green, picture.at(x, y).blue}) > 200);
  }
  return light;
}

// The bar shows: its play button's glyph is drawn (its progress may not be filled yet).
bool barShows(const WindowPicture& picture) {
  const auto light = playButton(picture);
  return std::count(light.begin(), light.end(), true) > 20;
}

// Where the white square that crosses the video is drawn: its centre in the band of the
// picture it crosses, clear of the panels.
std::optional<int> squareX(const WindowPicture& picture) {
  long count = 0, sumX = 0;
  for (int y = kSquareTop; y < kSquareBottom; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      Pixel p = picture.at(x, y);
      if (std::min({p.red, p.green, p.blue}) > 230) ++count, sumX += x;
    }
  }
  if (count < 500) return std::nullopt;
  return static_cast<int>(sumX / count);
}

class FileManagerWindowTest : public DocumentsWindowTest {
 protected:
  // A picture, a video of three colours (5 s each, with sound) crossed by a white square that
  // moves with every frame, a song with cover art, a text. Under a sanitizer each colour lasts
  // as many times longer, so that the pause, clicked after the green part shows, lands before the
  // video's end however slowly the test looks at the window.
  void makeDocuments() {
    fs::create_directories(documents());
    ASSERT_TRUE(encode("-f lavfi -i color=c=0xF08020:s=320x240:d=0.1 -frames:v 1", documents() / "picture.png"));
    const std::string part = std::to_string(5 * testsupport::kSlowdown);
    const std::string whole = std::to_string(15 * testsupport::kSlowdown);
    std::string colours;
    for (const char* colour : {"0xE61414", "0x14C828", "0x1E28DC"}) {
      colours += std::string(" -f lavfi -i color=c=") + colour + ":s=320x240:r=10:d=" + part;
    }
    ASSERT_TRUE(encode(colours + " -f lavfi -i sine=frequency=440:sample_rate=48000:duration=" + whole +
                           " -f lavfi -i color=c=white:s=20x20:r=10:d=" + whole +
                           " -filter_complex '[0:v][1:v][2:v]concat=n=3:v=1:a=0[c];"
                           "[c][4:v]overlay=x=t*150-280*floor(t*150/280):y=100:eval=frame,format=yuv420p[v]'"
                           " -map '[v]' -map 3:a -c:v libx264 -bf 0 -c:a aac",
                       documents() / "clip.mp4"));
    ASSERT_TRUE(
        encode("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=30"
               " -f lavfi -i color=c=0x20C0C0:s=200x200:d=0.1 -map 0 -map 1 -frames:v 1 -c:v mjpeg"
               " -disposition:v attached_pic -c:a libmp3lame -id3v2_version 3",
               documents() / "song.mp3"));
    std::ofstream(documents() / "trash.txt") << "to be deleted";
  }

  // From the browser, the download button, then the Documents tab.
  void showDocuments() {
    start();
    ASSERT_TRUE(waitForColour(kLinkRed, kStartSeconds)) << output();
    showDocumentsFrom(kHomeGreen);
  }

  // The player's "Done" button, or Escape, which presses it: back to the list.
  void closePlayer(bool byEscape = false) {
    if (byEscape) {
      display.key("Escape");
    } else {
      display.click(kDoneX, kDoneY);
    }
    ASSERT_TRUE(waitForList());
  }

  // The bar fades while a video plays. As a person does before using it, a click where the bar
  // lies, on none of its controls, brings it back or keeps it there for its full while.
  void showBar() {
    display.click(kBarIdleX, kBarIdleY);
    ASSERT_TRUE(eventually([&] { return progress(display.picture()) > 0; }, kStepSeconds)) << "no bar";
  }

  // The bar fades by itself over the playing picture; the pointer moved across the picture with
  // no button held brings it back, as a tap would. A single look may be taken while the window
  // is drawn, without its panels: the bar has faded once several looks in a row miss it. Brought
  // back, the bar stands a few seconds before it fades again, which looks on a busy machine may
  // miss: the pointer goes on moving to and fro before every look, as a person's hand does until
  // the bar shows.
  void barFadesAndThePointerBringsItBack() {
    int missedInARow = 0;
    ASSERT_TRUE(eventually(
        [&] {
          missedInARow = barShows(display.picture()) ? 0 : missedInARow + 1;
          return missedInARow >= 5;
        },
        kStepSeconds))
        << "the bar never faded\n"
        << output();
    bool right = false;
    ASSERT_TRUE(eventually(
        [&] {
          right = !right;
          display.movePointer(right ? kPictureX : kPictureX - 200, kPictureY);
          return barShows(display.picture());
        },
        kStepSeconds))
        << "the pointer's move did not bring the bar back\n"
        << output();
  }

  bool waitUntilShown(Pixel colour, long least) {
    return eventually([&] { return shows(display.picture(), colour, least); }, kStepSeconds);
  }
};

TEST_F(FileManagerWindowTest, EachDocumentOpensFromItsRowAndThePlayerBarDrivesTheVideo) {
  makeDocuments();
  showDocuments();

  // The picture, in the viewer, at its own size (larger than any row's thumbnail).
  openRow("picture.png");
  EXPECT_TRUE(waitUntilShown(kPictureOrange, 60000)) << output();
  closePlayer(true);

  // The video plays: its picture moves from red to green and the bar fills.
  openRow("clip.mp4");
  ASSERT_TRUE(waitUntilShown(kVideoRed, 100000)) << output();
  int early = progress(display.picture());
  ASSERT_TRUE(waitUntilShown(kVideoGreen, 100000)) << output();
  // The bar stands a few seconds after each click, which looks on a busy machine may outlast: the
  // click that keeps it comes before every look.
  EXPECT_TRUE(eventually(
      [&] {
        display.click(kBarIdleX, kBarIdleY);
        return progress(display.picture()) > early;
      },
      kStepSeconds));

  // Paused by the play button: the button turns to play, and the bar shows where the pause left
  // the video.
  showBar();
  auto playing = playButton(display.picture());
  display.click(kPlayX, kBarY);
  // Paused: the button shows play beside the bar, and the frame and the bar hold still from one
  // look to the next. A button that changed alone is no sign: a look taken while the window was
  // drawn, or while the panels were not on it, shows no button either, while the video played on.
  WindowPicture paused;
  ASSERT_TRUE(eventually(
      [&] {
        WindowPicture now = display.picture();
        const bool settled = playButton(now) != playing && progress(now) > 0 && squareX(now) &&
                             squareX(now) == squareX(paused) && progress(now) == progress(paused);
        paused = std::move(now);
        return settled;
      },
      kStepSeconds))
      << "not paused";
  // On a slow machine the pause may land after the green part: the frame's own colour is what
  // must stay.
  std::optional<Pixel> pausedColour;
  for (Pixel colour : {kVideoRed, kVideoGreen, kVideoBlue}) {
    if (shows(paused, colour, 100000)) pausedColour = colour;
  }
  ASSERT_TRUE(pausedColour) << "the paused picture shows none of the video's colours";
  // It stays paused while the window is drawn again and again: a click on the picture hides the
  // panels, another one shows them, each time with the same frame (its square not moved on) and
  // the bar where it was.
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    display.click(kPictureX, kPictureY);
    ASSERT_TRUE(eventually([&] { return progress(display.picture()) == 0; }, kStepSeconds)) << "the panels stayed";
    display.click(kPictureX, kPictureY);
    ASSERT_TRUE(eventually([&] { return progress(display.picture()) > 0; }, kStepSeconds)) << "no panels";
    auto still = display.picture();
    EXPECT_TRUE(shows(still, *pausedColour, 100000));
    EXPECT_EQ(squareX(still), squareX(paused));
    EXPECT_EQ(progress(still), progress(paused));
  }

  // Played again it goes on to blue; a click near the bar's start seeks back to red.
  display.click(kPlayX, kBarY);
  EXPECT_TRUE(waitUntilShown(kVideoBlue, 100000)) << output();
  showBar();
  display.click(kBarLeft + (kBarRight - kBarLeft) / 20, kBarY);
  EXPECT_TRUE(waitUntilShown(kVideoRed, 100000)) << output();
  showBar();
  EXPECT_LT(progress(display.picture()), (kBarRight - kBarLeft) / 3);
  closePlayer();

  // The song plays with its cover art. A click beside the cover hides the panels, the "Done"
  // button with them: Escape still leaves the player.
  openRow("song.mp3");
  EXPECT_TRUE(waitUntilShown(kCoverCyan, 30000)) << output();
  int start = progress(display.picture());
  EXPECT_TRUE(eventually([&] { return progress(display.picture()) > start; }, kStepSeconds));
  display.click(kPictureX, kPictureY);
  ASSERT_TRUE(eventually([&] { return progress(display.picture()) == 0; }, kStepSeconds)) << "the panels stayed";
  closePlayer(true);
}

// A PDF opens from its row with its first page drawn across the player, below the player's bar.
TEST_F(FileManagerWindowTest, APdfOpensFromItsRowWithItsFirstPageDrawn) {
  const Pixel red{230, 13, 13}, blue{26, 38, 217};
  fs::create_directories(documents());
  testsupport::writeTwoColourPdf(documents() / "pages.pdf", 1);
  showDocuments();
  openRow("pages.pdf");
  ASSERT_TRUE(waitUntilShown(red, 100000)) << output();
  WindowPicture picture = display.picture();
  EXPECT_TRUE(near(picture.at(200, 300), red));
  EXPECT_TRUE(near(picture.at(600, 300), blue));
  // The bar at the top covers none of the page: nothing of its red shows through the bar.
  int redUnderBar = 0;
  for (int y = 2; y < 42; ++y) {
    for (int x = 0; x < 380; ++x) redUnderBar += picture.at(x, y).red > 60 && picture.at(x, y).green < 40;
  }
  EXPECT_EQ(redUnderBar, 0);
  closePlayer(true);
}

// A phone's recording (its pictures turned a quarter clockwise by the display matrix) opens from
// its row upright, filling the portrait window, in the media engine (".3gp") and in the platform
// movie player (".mov"): its red top-left corner is seen at the top right. In both the bar fades
// while it plays, and the pointer's move brings it back.
TEST_F(FileManagerWindowTest, APhoneRecordingOpensUprightFromItsRowAndItsBarComesBackUnderThePointer) {
  fs::create_directories(documents());
  const fs::path unturned = home.path() / "unturned.mp4";
  ASSERT_TRUE(
      encode("-f lavfi -i color=c=0x1E28DC:s=320x240:r=10:d=30 -f lavfi -i color=c=0xE61414:s=80x80:r=10:d=30"
             " -filter_complex '[0:v][1:v]overlay=0:0,format=yuv420p[v]' -map '[v]' -c:v libx264",
             unturned));
  for (const char* name : {"phone.3gp", "phone.mov"}) {
    ASSERT_TRUE(encode("-i '" + unturned.string() + "' -c copy -metadata:s:v rotate=270", documents() / name));
  }
  showDocuments();
  for (const char* name : {"phone.3gp", "phone.mov"}) {
    SCOPED_TRACE(name);
    openRow(name);
    // Upright, the 240 x 320 picture fills the 768 x 1024 window; lying, it would fill at most
    // 768 x 576 of it.
    ASSERT_TRUE(waitUntilShown(kVideoBlue, 550000)) << output();
    const auto red = centreWhere(
        display.picture(), [](Pixel p) { return near(p, kVideoRed); }, 5000);
    ASSERT_TRUE(red);
    EXPECT_GT(red->first, 768 / 2);
    EXPECT_LT(red->second, 1024 / 3);
    barFadesAndThePointerBringsItBack();
    closePlayer();
  }
}

// A movie's timed-text subtitle, opened from its row in the platform movie player: once the bar
// has faded by itself over the playing picture, the subtitle's white text shows at the player's
// foot, where the bar was, until the pointer's move brings the bar back.
TEST_F(FileManagerWindowTest, AMoviesSubtitleShowsAtItsFootOnceTheBarHasFaded) {
  fs::create_directories(documents());
  const fs::path cue = home.path() / "cue.srt";
  std::ofstream(cue) << "1\n00:00:00,000 --> 00:00:30,000\nWWWW WWWW\n\n";
  ASSERT_TRUE(encode("-f lavfi -i color=c=0x1E28DC:s=320x240:r=10:d=30 -i '" + cue.string() +
                         "' -map 0 -map 1 -c:v libx264 -c:s mov_text",
                     documents() / "subtitled.mp4"));
  showDocuments();
  openRow("subtitled.mp4");
  ASSERT_TRUE(waitUntilShown(kVideoBlue, 100000)) << output();
  // White text in the middle of the foot (clear of the bar's white glyphs), and no bar.
  const auto subtitleShown = [&] {
    WindowPicture picture = display.picture();
    if (progress(picture) > 0) return false;
    int white = 0;
    for (int y = kBarY - 30; y < kBarY + 66; ++y) {
      for (int x = 200; x < 568; ++x)
        white += std::min({picture.at(x, y).red, picture.at(x, y).green, picture.at(x, y).blue}) > 230;
    }
    return white > 100;
  };
  EXPECT_TRUE(eventually(subtitleShown, kStepSeconds)) << output();
  barFadesAndThePointerBringsItBack();
  closePlayer();
}

// A row's Delete button deletes its file, also where the row shows the file's preview at its
// right (the button is drawn over where the preview was, and takes the click).
TEST_F(FileManagerWindowTest, AFileDeletedFromItsRowIsGoneFromTheDisk) {
  makeDocuments();
  // A blue preview beside the picture, as the previews' worker writes it.
  fs::path preview = documents() / "picture.png.qmpreview.jpg";
  ASSERT_TRUE(encode("-f lavfi -i color=c=0x2040F0:s=100x75:d=0.1 -frames:v 1", preview));
  showDocuments();
  display.click(kManageX, kManageY);
  for (const char* name : {"trash.txt", "picture.png"}) {
    SCOPED_TRACE(name);
    auto y = rowY(name);
    ASSERT_TRUE(y);
    // Edit mode: each row shows its red disc at the left; the disc reveals the row's Delete
    // button at the right, and that button deletes.
    ASSERT_TRUE(eventually(
        [&] {
          return near(display.picture().at(20, *y - 8), Pixel{240, 60, 50}, 60);
        },
        kStepSeconds));
    display.click(20, *y);
    // A red button in the right half of the row.
    auto deleteButton = [&]() -> std::optional<std::pair<int, int>> {
      auto picture = display.picture();
      long count = 0, sumX = 0;
      for (int row = *y - kRowHeight / 2; row < *y + kRowHeight / 2; ++row) {
        for (int x = picture.width / 2; x < picture.width; ++x) {
          Pixel p = picture.at(x, row);
          if (p.red > 170 && p.green < 90 && p.blue < 90) ++count, sumX += x;
        }
      }
      if (count < 400) return std::nullopt;
      return std::pair<int, int>{static_cast<int>(sumX / count), *y};
    };
    std::optional<std::pair<int, int>> button;
    ASSERT_TRUE(eventually([&] { return (button = deleteButton()).has_value(); }, kStepSeconds))
        << "the red disc revealed no Delete button";
    display.click(button->first, button->second);
    EXPECT_TRUE(eventually([&] { return !fs::exists(documents() / name); }, kStepSeconds)) << output();
  }
  // A preview goes with its file, removed just after it: the file's end may be seen before.
  EXPECT_TRUE(eventually([&] { return !fs::exists(preview); }, kStepSeconds));
  EXPECT_TRUE(fs::exists(documents() / "song.mp3"));
}

// On the phone (320 x 480 points) the Player tab without media keeps its panel at the foot of
// the screen, just above the tab bar, not across the middle where a picture would show: the play
// button's white glyph is in the lowest quarter above the bar.
TEST_F(FileManagerWindowTest, OnThePhoneThePlayersPanelSitsAtTheFootOfTheScreen) {
  constexpr int kPhoneDownloadX = 155, kPhoneBarY = 458, kPhonePlayerTabX = 240, kPhoneTabBarTop = 431;
  start({"--idiom", "phone"});
  ASSERT_TRUE(waitForColour(kLinkRed, kStartSeconds)) << output();
  display.click(kPhoneDownloadX, kPhoneBarY);
  ASSERT_TRUE(eventually([&] { return !centreOf(display.picture(), kHomeGreen); }, kStepSeconds)) << output();
  display.click(kPhonePlayerTabX, kPhoneBarY);
  // The play button sits at the left end of the panel's progress row: the white pixels of the
  // screen's left strip, above the tab bar.
  auto playGlyphY = [&]() -> std::optional<int> {
    WindowPicture picture = display.picture();
    // The player's black screen, not the list before it.
    if (!near(picture.at(160, 200), Pixel{0, 0, 0}, 8)) return std::nullopt;
    long count = 0, sumY = 0;
    for (int y = 0; y < kPhoneTabBarTop; ++y) {
      for (int x = 0; x < 45; ++x) {
        Pixel p = picture.at(x, y);
        if (std::min({p.red, p.green, p.blue}) > 230) ++count, sumY += y;
      }
    }
    if (count < 20) return std::nullopt;
    return static_cast<int>(sumY / count);
  };
  std::optional<int> glyphY;
  ASSERT_TRUE(eventually([&] { return (glyphY = playGlyphY()).has_value(); }, kStepSeconds))
      << "no play button on the Player tab";
  EXPECT_GT(*glyphY, kPhoneTabBarTop * 3 / 4) << "the panel lies across the middle of the screen";
}

}  // namespace
}  // namespace windowtests
