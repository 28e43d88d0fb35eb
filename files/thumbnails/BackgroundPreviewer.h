#pragma once
// Makes the small preview picture (at most 100 x 100, JPEG) that folder lists show beside a
// file, stored next to it as "<path>.qmpreview.jpg". The marker "<path>.previewfailed" is made
// before any decoding and removed once the attempt ends normally, so a file that fails in the
// media library (or stops the process part way) is never tried again.
//
// generatePreview runs on the caller's thread, generatePreviewInBackground on a worker of its
// own. start/stop walk the whole Documents folder on a
// worker thread of lowest priority; stop asks the walk to end and waits for it.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/ConditionLock.h"
#include "platform/foundation/WorkerThread.h"

namespace tandor {

class BackgroundPreviewer {
 public:
  static constexpr double kPreviewQuality = 0.5;
  static constexpr const char* kFailedMarkerSuffix = ".previewfailed";

  BackgroundPreviewer() = default;
  ~BackgroundPreviewer();
  BackgroundPreviewer(const BackgroundPreviewer&) = delete;
  BackgroundPreviewer& operator=(const BackgroundPreviewer&) = delete;

  // Makes the preview of the file at `path` when neither the preview nor the marker exists.
  // Always true.
  bool generatePreview(const std::string& path);
  // The same on the previews' own worker thread, one file after another; returns at once, so
  // that opening a file never waits for its picture to be decoded.
  static void generatePreviewInBackground(const std::string& path);
  // Walks the folder tree making previews; false when asked to stop (and outside a walk).
  bool processFolder(const std::string& folder);
  // Starts the walk of the Documents folder unless one was started and not stopped.
  void start();
  // Asks a running walk to stop and waits until it has.
  void stop();
  // A walk was started and has come to its end.
  bool walkFinished() const { return previewerThreadlock_ && previewerThreadlock_->condition() == 0; }

 private:
  void previewer();
  // Each answers whether the marker may go (the attempt ended without a media-library failure).
  bool previewArtwork(const std::string& path, const std::string& preview);
  bool previewMovieThumbnail(const std::string& path, const std::string& preview);
  bool previewImage(const std::string& path, const std::string& preview);
  bool previewThroughMediaLibrary(const std::string& path, const std::string& preview);

  std::atomic<bool> terminate_{true};
  std::optional<platform::WorkerThread> previewerThread_;  // one per walk
  std::unique_ptr<platform::ConditionLock> previewerThreadlock_;
};

}  // namespace tandor
