#pragma once
// A player screen on the screen model, in a fresh home folder, with media files made by the
// media library's encoders, a recording delegate and a count of "PlaylistPlayerMoved".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "media/DocumentViewer.h"
#include "media/engine/MovieDecoder2.h"
#include "platform/foundation/FinishingDecoders.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Device.h"
#include "platform/ui/Window.h"
#include "tests/media/engine/MediaFiles.h"
#include "tests/support/Patience.h"
#include "tests/support/TapAt.h"
#include "tests/support/TempHome.h"

namespace tandor::playertest {

namespace fs = std::filesystem;

class RecordingViewerDelegate : public DocumentViewerDelegate {
 public:
  void viewerDismissed() override { ++dismissed; }
  void addToPlaylist(platform::View& sender) override { addedFrom = &sender; }
  int dismissed = 0;
  platform::View* addedFrom = nullptr;
};

class PlayerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RunLoop::main();
    fs::create_directories(documents());
    moved = platform::NotificationCenter::defaultCenter().addObserver(
        kPlaylistPlayerMovedNotification, [this](const platform::Notification&) { ++movedCount; });
  }
  void TearDown() override {
    if (viewer && viewer->playerController()) viewer->playerController()->stop();
    viewer.reset();
    // As the program does before it ends: the stopped runs finish before the next test, and
    // none is still ending as the test program's statics go.
    platform::FinishingDecoders::waitForAll();
    platform::Device::setIdiom(platform::UserInterfaceIdiom::Pad);
  }

  // The screen as the file manager makes it, shown in a window of its own.
  void makeViewer(bool pad = true) {
    platform::Device::setIdiom(pad ? platform::UserInterfaceIdiom::Pad : platform::UserInterfaceIdiom::Phone);
    viewer = DocumentViewer::create();
    viewer->setDelegate(&delegate);
    window = std::make_shared<platform::Window>();
    window->setRootViewController(viewer);
    window->makeKeyAndVisible();
  }

  fs::path documents() const { return home.path() / "Documents"; }
  fs::path file(const std::string& name) const { return documents() / name; }

  // Colour pictures (red, then green) with a tone: `seconds` long.
  fs::path movie(const std::string& name, double seconds, const std::string& extra = "") {
    fs::path path = file(name);
    encode(mediatest::colourSequence({mediatest::kColours[0], mediatest::kColours[1]}, seconds / 2, 160, 120) +
               mediatest::tone(seconds, 48000) + extra + " -map '[v]' -map 2:a -c:v libx264 -g 5 -bf 0",
           path);
    return path;
  }
  // A short silent-ish sound file.
  fs::path sound(const std::string& name, double seconds) {
    fs::path path = file(name);
    encode(mediatest::tone(seconds, 8000, "mono"), path);
    return path;
  }
  static bool encode(const std::string& arguments, const fs::path& output) {
    return mediatest::encode(arguments, output);
  }

  MovieDecoder2* engine() const { return dynamic_cast<MovieDecoder2*>(viewer->playerController()); }

  // A point of the picture clear of the panels.
  platform::Point pictureSpot() const {
    return {viewer->view()->bounds().midX(), viewer->view()->bounds().height() / 3};
  }
  bool panelsShown() const { return !viewer->playlistControl()->isHidden() && viewer->playlistControl()->alpha() > 0; }
  // As a person does before using the bar over a playing picture: a touch on the picture brings
  // the panels (which fade while it plays); shown already, one touch takes them away and the
  // next brings them back, standing again for their full while.
  ::testing::AssertionResult bringPanels() {
    if (panelsShown() && !testsupport::tapOn(*viewer->view(), pictureSpot())) {
      return ::testing::AssertionFailure() << "the picture takes no touch";
    }
    if (panelsShown()) return ::testing::AssertionFailure() << "a touch on the picture left the panels";
    if (!testsupport::tapOn(*viewer->view(), pictureSpot())) {
      return ::testing::AssertionFailure() << "the picture takes no touch";
    }
    if (!panelsShown()) return ::testing::AssertionFailure() << "a touch on the picture brought no panels";
    return ::testing::AssertionSuccess();
  }

  testsupport::TempHome home;
  RecordingViewerDelegate delegate;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<DocumentViewer> viewer;
  int movedCount = 0;
  platform::ObserverToken moved;
};

}  // namespace tandor::playertest
