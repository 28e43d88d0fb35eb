#include <gtest/gtest.h>

#include <cstdio>

#include "common/CommonUtils.h"
#include "media/MPMoviePlayerController2.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gl/GLView.h"
#include "platform/media/MoviePlayerView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenRenderer.h"
#include "session/decoding/YUVRGBGLView.h"
#include "shell/Nelvora.h"
#include "tests/media/PlayerFixture.h"
#include "tests/support/TapAt.h"

namespace tandor::playertest {
namespace {

using Names = std::vector<std::string>;

class DocumentViewerTest : public PlayerFixture {
 protected:
  std::shared_ptr<PlaylistProvider> playlist(const Names& entries, int position = 0) {
    auto list = PlaylistProvider::createPlaylist((documents() / ("list" + std::to_string(++lists))).string());
    for (const auto& entry : entries) list->addItemAtIndex(entry, static_cast<int>(list->itemList().size()));
    list->setCurrentPosition(position);
    return list;
  }
  int lists = 0;
  bool showsPicture() {
    auto view = viewer->yuvrgbGLView();
    return view && view->presentedCount() > 0;
  }
};

TEST_F(DocumentViewerTest, TheLowerCasedSuffixChoosesTheDisplay) {
  makeViewer();
  fs::path tagged = file("SONG.MP3");
  ASSERT_TRUE(encode(
      mediatest::tone(1, 44100) + " -c:a libmp3lame -metadata album=Blue -metadata title=Sky -metadata artist=Band",
      tagged));
  fs::path mp4 = movie("clip.mp4", 2);
  // Long enough not to end (and report it) while the test waits for its preview.
  fs::path mkv = movie("clip.mkv", 8);

  viewer->playFile(tagged.string());
  ASSERT_TRUE(engine());
  EXPECT_FALSE(viewer->albumImage()->isHidden());
  ASSERT_TRUE(viewer->albumImage()->image());
  EXPECT_EQ(viewer->albumImage()->image()->name(), "music_note.png");
  EXPECT_EQ(viewer->albumMetaInfo()->text(), "Album:  Blue\r\nTitle   :  Sky\r\nArtist  :  Band");
  EXPECT_EQ(viewer->movieFilePlayLabel()->text(), "Playing SONG.MP3");
  EXPECT_EQ(movedCount, 1);

  // Each file played says so once, at once; the players' own later reports (a start, a state
  // change) add to the count whenever they come, so it is read before the run loop turns.
  viewer->playFile(mp4.string());
  EXPECT_EQ(movedCount, 2);
  auto* platformPlayer = dynamic_cast<MPMoviePlayerController2*>(viewer->playerController());
  ASSERT_TRUE(platformPlayer);
  EXPECT_TRUE(viewer->albumImage()->isHidden());
  ASSERT_TRUE(viewer->playerView());
  EXPECT_EQ(viewer->playerView()->superview(), viewer->view().get());
  auto& subviews = viewer->view()->subviews();
  auto index = [&](platform::View* v) {
    return std::find_if(subviews.begin(), subviews.end(), [&](const auto& s) { return s.get() == v; }) -
           subviews.begin();
  };
  EXPECT_LT(index(viewer->playerView()), index(viewer->playlistControl()));
  EXPECT_TRUE(viewer->audioButton()->isHidden());
  // The preview is made on the previews' own thread, not on the main thread.
  EXPECT_TRUE(runUntil([&] { return fs::exists(CommonUtils::previewFilename(mp4.string())); }));

  int before = movedCount;
  viewer->playFile(mkv.string());
  EXPECT_EQ(movedCount, before + 1);
  EXPECT_TRUE(engine());
  EXPECT_FALSE(viewer->playerView());
  EXPECT_TRUE(runUntil([&] { return fs::exists(CommonUtils::previewFilename(mkv.string())); }));
  EXPECT_EQ(viewer->currentSubtitleStream(), -1);

  // An address plays without an existence test or a preview.
  before = movedCount;
  viewer->playFile("http://127.0.0.1:9/remote.mp4");
  EXPECT_TRUE(dynamic_cast<MPMoviePlayerController2*>(viewer->playerController()));
  EXPECT_EQ(movedCount, before + 1);
}

TEST_F(DocumentViewerTest, AnMkvShowsItsPicturesAndSubtitleLines) {
  makeViewer();
  // One cue a second, so that lines come whenever the stream is chosen.
  std::string cues;
  for (int i = 0; i < 12; ++i) {
    char cue[96];
    std::snprintf(cue, sizeof cue, "%d\n00:00:%02d,000 --> 00:00:%02d,990\nfirst line\nsecond line\n\n", i + 1, i, i);
    cues += cue;
  }
  mediatest::writeText(file("cues.srt"), cues);
  fs::path mkv = file("subtitled.mkv");
  ASSERT_TRUE(encode(mediatest::colourSequence({mediatest::kColours[0], mediatest::kColours[1]}, 6, 160, 120) +
                         mediatest::tone(12, 48000) + " -i '" + file("cues.srt").string() +
                         "' -map '[v]' -map 2:a -map 3 -c:v libx264 -g 5 -bf 0 -c:s srt",
                     mkv));
  viewer->playFile(mkv.string());
  ASSERT_TRUE(runUntil([&] { return showsPicture(); }));
  EXPECT_EQ(viewer->yuvrgbGLView()->superview(), viewer->view().get());
  ASSERT_TRUE(runUntil([&] { return !viewer->subtitleButton()->isHidden(); }));
  EXPECT_TRUE(viewer->audioButton()->isHidden());

  // The subtitle stream is chosen through its picker; its first row stands for none.
  viewer->subtitlePressed(*viewer->subtitleButton());
  EXPECT_EQ(viewer->simpleSelector()->items(), (Names{"No subtitles", "Subtitle stream 1"}));
  EXPECT_EQ(viewer->simpleSelector()->selectedIndex(), 0);
  viewer->simpleSelectorItemSelected(1);
  EXPECT_EQ(viewer->currentSubtitleStream(), 0);
  ASSERT_TRUE(runUntil(
      [&] { return viewer->subtitleLabel() && viewer->subtitleLabel()->text() == "first line\nsecond line"; }));
  const double width = viewer->view()->frame().width(), height = viewer->view()->frame().height();
  const double labelHeight = width / 768 * (20 * 2 + 60);
  EXPECT_FALSE(viewer->subtitleLabel()->isHidden());
  EXPECT_EQ(viewer->subtitleLabel()->frame(), platform::Rect(0, height - labelHeight, width, labelHeight));
  EXPECT_EQ(viewer->subtitleLabel()->numberOfLines(), 3);
  // White text with a black shadow, readable over a light picture.
  EXPECT_EQ(viewer->subtitleLabel()->textColor(), platform::Color::white());
  EXPECT_EQ(viewer->subtitleLabel()->shadowColor(), platform::Color::black());

  // Dismissed, the sound goes on without pictures; tab 4 brings the picture back.
  viewer->dismissViewer();
  EXPECT_EQ(delegate.dismissed, 1);
  EXPECT_FALSE(viewer->yuvrgbGLView());
  EXPECT_EQ(engine()->currentMovieStream(), -1);
  EXPECT_TRUE(viewer->isPlaying());
  viewer->enterForeground();
  EXPECT_EQ(engine()->currentMovieStream(), 0);
  EXPECT_EQ(engine()->currentSubtitleStream(), 0);
  ASSERT_TRUE(runUntil([&] { return showsPicture(); }));
}

// The platform player shows a movie's timed-text subtitle over the foot of its picture while
// its cue lasts, and takes it away after (on the tablet and on the phone). The player's clock runs
// on while the main thread waits for its turn: under a sanitizer the movie and the cue last as
// many times longer, so that a busy machine's main thread still looks while the cue lasts.
TEST_F(DocumentViewerTest, ThePlatformPlayerShowsAMoviesTimedTextSubtitle) {
  const int cueEnd = 300 + 1200 * testsupport::kSlowdown;  // ms
  char cueEndText[16];
  std::snprintf(cueEndText, sizeof cueEndText, "%02d,%03d", cueEnd / 1000, cueEnd % 1000);
  mediatest::writeText(file("cue.srt"), std::string("1\n00:00:00,300 --> 00:00:") + cueEndText +
                                            "\nGr\xC3\xBC\xC3\x9F"
                                            "e\nzwei\n\n");
  const struct {
    const char* name;
    bool pad;
  } cases[] = {{"timed text.mp4", true}, {"timed text.mov", false}};
  for (const auto& [name, pad] : cases) {
    SCOPED_TRACE(name);
    makeViewer(pad);
    ASSERT_TRUE(encode(mediatest::colourSequence(mediatest::kColours, 1.0 * testsupport::kSlowdown, 160, 120) +
                           " -i '" + file("cue.srt").string() + "' -map '[v]' -map 3 -c:v libx264 -c:s mov_text",
                       file(name)));
    viewer->playFile(file(name).string());
    auto* view = dynamic_cast<platform::MoviePlayerView*>(viewer->playerView());
    ASSERT_TRUE(view);
    ASSERT_TRUE(runUntil([&] { return view->subtitle() == "Grüße\nzwei"; }));
    const double width = view->bounds().width();
    const platform::View* label = view->subviews().back().get();
    EXPECT_EQ(label->frame().maxY(), view->bounds().height());
    EXPECT_EQ(label->frame().width(), width);
    ASSERT_TRUE(runUntil([&] { return view->subtitle().empty(); }));
    EXPECT_GE(viewer->playerController()->currentPlaybackTime(), cueEnd / 1000.0 - 0.1);
  }
}

TEST_F(DocumentViewerTest, TheScreenShowsThePictureUnderItsPanels) {
  makeViewer();
  fs::path red = file("red.mkv");
  ASSERT_TRUE(encode(
      mediatest::colourSequence({mediatest::kColours[0]}, 10, 160, 120) + " -map '[v]' -c:v libx264 -g 5 -bf 0", red));
  viewer->playFile(red.string());
  ASSERT_TRUE(runUntil([&] { return showsPicture(); }));
  platform::GLView::updateShownPictures(*window);  // as a screenshot does: the latest picture
  platform::Rect screen = viewer->view()->frame();
  platform::ScreenRenderer renderer(screen.size, 1);
  renderer.update(window.get());
  auto middle = renderer.pixelAt(static_cast<int>(screen.width() / 2), static_cast<int>(screen.height() / 2));
  auto top = renderer.pixelAt(static_cast<int>(screen.width() / 2), 20);
  auto bottom = renderer.pixelAt(static_cast<int>(screen.width() / 2), static_cast<int>(screen.height() - 10));
  EXPECT_GT(middle.red, 180);
  EXPECT_LT(middle.green, 80);
  // The panels darken the picture where they lie over it.
  EXPECT_LT(top.red, middle.red - 60);
  EXPECT_LT(bottom.red, middle.red - 60);
}

TEST_F(DocumentViewerTest, MissingFilesInAPlaylistAreSkippedOncePerEntry) {
  makeViewer();
  sound("present.wav", 0.5);
  auto list = playlist({"missing.mp3", "present.wav"});
  viewer->playPlayList(list);
  EXPECT_FALSE(viewer->playerController());
  EXPECT_EQ(movedCount, 0) << "no notification for a skipped file";
  ASSERT_TRUE(runUntil([&] { return viewer->playerController() != nullptr; }));
  EXPECT_EQ(viewer->currentFileToPlay(), file("present.wav").string());
  EXPECT_EQ(movedCount, 1);
  viewer->playerController()->stop();

  // Every entry missing, repeating: one pass of skips, then the playlist stops.
  platform::ManualClock clock;
  auto gone = playlist({"a.mp3", "b.mp3", "c.mp3"});
  gone->setRepeatMode(true);
  int positionMoves = 0;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kPlaylistPositionMovedNotification, gone.get(), [&](const platform::Notification&) { ++positionMoves; });
  viewer->playPlayList(gone);
  for (int i = 0; i < 10; ++i) {
    clock.advanceSeconds(DocumentViewer::kMissingFileSkipDelay);
    platform::RunLoop::main().poll();
  }
  EXPECT_EQ(positionMoves, 2);
  EXPECT_FALSE(gone->isPlaying());
  EXPECT_FALSE(viewer->playerController());
}

TEST_F(DocumentViewerTest, TheEndOfAPlaylistWithoutRepeatLeavesNoPlayer) {
  makeViewer();
  sound("one.wav", 0.3);
  sound("two.wav", 0.3);
  auto list = playlist({"one.wav", "two.wav"}, 1);
  viewer->playPlayList(list);
  ASSERT_TRUE(viewer->playerController());
  EXPECT_TRUE(list->isPlaying());
  ASSERT_TRUE(runUntil([&] { return viewer->playerController() == nullptr; }));
  EXPECT_FALSE(list->isPlaying());
  EXPECT_TRUE(viewer->nextButton()->isHidden());
  EXPECT_FALSE(viewer->previousButton()->isHidden());

  // playFile keeps the playlist for previous and next, but not as playing.
  viewer->playFile(file("one.wav").string());
  EXPECT_EQ(viewer->playList(), list);
  EXPECT_FALSE(list->isPlaying());
  EXPECT_FALSE(viewer->previousButton()->isHidden());
  viewer->previousPressed();
  EXPECT_EQ(viewer->currentFileToPlay(), file("one.wav").string());
  EXPECT_TRUE(list->isPlaying());
  EXPECT_EQ(list->currentPosition(), 0);
}

TEST_F(DocumentViewerTest, OnlyItemsLongerThanTwoMinutesCountForTheRatingPrompt) {
  makeViewer();
  platform::UserDefaults::standard().removeObjectForKey(kNelvoraSignificantEventCount);
  struct Case {
    const char* name;
    double seconds;
    std::int64_t expectedCount;
  };
  for (const auto& c : {Case{"exact.wav", 120, 0}, Case{"longer.wav", 121, 1}}) {
    SCOPED_TRACE(c.name);
    sound(c.name, c.seconds);
    viewer->playFile(file(c.name).string());
    ASSERT_TRUE(runUntil([&] { return std::abs(viewer->progressSlider()->maximumValue() - c.seconds) < 0.1; }));
    viewer->playbackFinished(*viewer->playerController());
    EXPECT_EQ(viewer->progressSlider()->value(), viewer->progressSlider()->maximumValue());
    Nelvora::sharedInstance().waitUntilReportsCounted();
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey(kNelvoraSignificantEventCount), c.expectedCount);
  }
  // Another player's end is not this screen's.
  auto other = MovieDecoder2::create();
  viewer->progressSlider()->setValue(1);
  viewer->playbackFinished(*other);
  EXPECT_EQ(viewer->progressSlider()->value(), 1);
}

TEST_F(DocumentViewerTest, AFileThatCannotPlayStopsWaitingAndSaysSo) {
  makeViewer();
  // An MP4 whose index comes after its pictures, cut short as an interrupted download leaves it.
  fs::path whole = movie("whole.mp4", 2);
  fs::path cut = file("cut.mp4");
  fs::copy_file(whole, cut);
  fs::resize_file(cut, fs::file_size(whole) / 2);
  mediatest::writeText(file("empty.mp4"), "");
  mediatest::writeText(file("empty.mkv"), "");
  for (const char* name : {"cut.mp4", "empty.mp4", "empty.mkv"}) {
    SCOPED_TRACE(name);
    viewer->playFile(file(name).string());
    ASSERT_TRUE(runUntil([&] { return !viewer->messageLabel()->isHidden(); }));
    EXPECT_EQ(viewer->messageLabel()->text(), std::string(name) + " cannot be played");
    EXPECT_EQ(viewer->movieFilePlayLabel()->text(), std::string(name) + " cannot be played");
    EXPECT_TRUE(viewer->movieWaitIndicator()->isHidden());
    EXPECT_FALSE(viewer->movieWaitIndicator()->isAnimating());
  }
  // A file that plays to its end is not one that cannot play.
  viewer->playFile(sound("short.wav", 0.3).string());
  ASSERT_TRUE(runUntil([&] { return !viewer->isPlaying(); }));
  EXPECT_TRUE(viewer->messageLabel()->isHidden());
}

TEST_F(DocumentViewerTest, ARepeatingPlaylistOfFilesThatCannotPlayStopsAfterOnePass) {
  makeViewer();
  for (const char* name : {"a.mkv", "b.mp4", "c.mkv"}) mediatest::writeText(file(name), "");
  auto list = playlist({"a.mkv", "b.mp4", "c.mkv"});
  list->setRepeatMode(true);
  int positionMoves = 0;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kPlaylistPositionMovedNotification, list.get(), [&](const platform::Notification&) { ++positionMoves; });
  viewer->playPlayList(list);
  ASSERT_TRUE(runUntil([&] { return !list->isPlaying(); }));
  EXPECT_EQ(positionMoves, 2);
  EXPECT_EQ(viewer->messageLabel()->text(), "Nothing in this playlist can be played");
  // It stays stopped: nothing switches on by itself.
  auto before = viewer->playerController();
  EXPECT_FALSE(
      runUntil([&] { return positionMoves > 2 || viewer->playerController() != before; }, std::chrono::seconds(1)));

  // One entry that plays keeps a repeating playlist going.
  sound("b.wav", 0.3);
  auto mixed = playlist({"a.mkv", "b.wav", "c.mkv"});
  mixed->setRepeatMode(true);
  viewer->playPlayList(mixed);
  ASSERT_TRUE(runUntil([&] { return viewer->currentFileToPlay() == file("b.wav").string() && viewer->isPlaying(); }));
  ASSERT_TRUE(runUntil([&] { return viewer->currentFileToPlay() == file("a.mkv").string(); }));
  ASSERT_TRUE(runUntil([&] { return viewer->currentFileToPlay() == file("b.wav").string() && viewer->isPlaying(); }));
  EXPECT_TRUE(mixed->isPlaying());
}

TEST_F(DocumentViewerTest, PreviousOverAMissingEntryGoesOnBackwards) {
  makeViewer();
  sound("one.wav", 5);
  sound("three.wav", 5);
  auto list = playlist({"one.wav", "missing.wav", "three.wav"}, 2);
  viewer->playPlayList(list);
  ASSERT_EQ(viewer->currentFileToPlay(), file("three.wav").string());
  ASSERT_TRUE(testsupport::tapOn(*viewer->previousButton()));
  ASSERT_TRUE(runUntil([&] { return viewer->currentFileToPlay() == file("one.wav").string(); }));
  EXPECT_EQ(list->currentPosition(), 0);
  ASSERT_TRUE(viewer->playerController());

  // ">>" goes forwards over it again.
  ASSERT_TRUE(testsupport::tapOn(*viewer->nextButton()));
  ASSERT_TRUE(runUntil([&] { return viewer->currentFileToPlay() == file("three.wav").string(); }));
  EXPECT_EQ(list->currentPosition(), 2);
}

}  // namespace
}  // namespace tandor::playertest
