/*
 * Makes preview pictures for one file or a whole folder tree. generatePreview chooses a decoder by
 * the file's suffix; the decoder writes its picture through writePreview and answers whether the
 * marker is removed. A walk shares two things with its thread: terminate_, which is false from
 * start until stop, and the condition lock, which goes from 1 to 0 when the thread is done.
 */
#include "files/thumbnails/BackgroundPreviewer.h"

#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "common/CommonUtils.h"
#include "files/thumbnails/PreviewSize.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/media/MovieThumbnails.h"
#include "platform/media/Mp3Metadata.h"
#include "platform/media/StillPicture.h"
#include "platform/ui/ImageDecoding.h"

namespace tandor {

namespace fs = std::filesystem;

namespace {

// Looks at the entry itself, so a dangling link counts as existing. So does a path whose status
// cannot be read, since only not_found answers false.
bool exists(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

bool endsWithAny(std::string_view path, std::initializer_list<std::string_view> suffixes) {
  for (auto suffix : suffixes) {
    if (path.ends_with(suffix)) return true;
  }
  return false;
}

bool writePreview(const platform::Picture& picture, const std::string& preview) {
  return platform::writeJpeg(picture.rows(), BackgroundPreviewer::kPreviewQuality, preview, false);
}

platform::UprightSize previewSizeOf(platform::UprightSize upright) {
  const PreviewSize size = previewSize(upright.width, upright.height);
  return {size.width, size.height};
}

// `image` at the preview's size, its proportions kept (a cover or a frame stretched to a square
// would show its circles as ellipses).
std::optional<platform::Picture> scaledToPreview(const platform::RGBAImage& image) {
  PreviewSize size = previewSize(image.width, image.height);
  return platform::scaleImage(image, size.width, size.height, platform::PixelLayout::RGB);
}

// 10 to 29 seconds into the file.
double randomSeekTime() { return std::rand() % 20 + 10; }

}  // namespace

// The walk's thread uses this object, so it has to end before the members go.
BackgroundPreviewer::~BackgroundPreviewer() { stop(); }

bool BackgroundPreviewer::generatePreview(const std::string& path) {
  const std::string preview = CommonUtils::previewFilename(path);
  const std::string marker = path + kFailedMarkerSuffix;
  if (exists(preview) || exists(marker)) return true;
  { std::ofstream created(marker); }
  bool removeMarker = false;
  // Suffixes are compared case-sensitively: "a.MP3" goes to the media library branch at the end.
  if (path.ends_with(".mp3")) {
    removeMarker = previewArtwork(path, preview);
  } else if (endsWithAny(path, {".mp4", ".m4v"})) {
    removeMarker = previewMovieThumbnail(path, preview);
  } else if (endsWithAny(path, {".jpg", ".jpeg", ".gif", ".png", ".bmp", ".bmpf", ".ico", ".cur", ".tiff", ".tif"})) {
    removeMarker = previewImage(path, preview);
  } else {
    removeMarker = previewThroughMediaLibrary(path, preview);
  }
  std::error_code ec;
  // Only previewThroughMediaLibrary can answer false and so leave the marker in place.
  if (removeMarker) fs::remove(marker, ec);
  return true;
}

void BackgroundPreviewer::generatePreviewInBackground(const std::string& path) {
  // One queue serves all callers. Each job has a previewer of its own, which never starts a walk,
  // so its destructor has nothing to wait for.
  static platform::SerialQueue previews;
  previews.async([path] { BackgroundPreviewer().generatePreview(path); });
}

bool BackgroundPreviewer::previewArtwork(const std::string& path, const std::string& preview) {
  for (const auto& item : platform::readCommonMetadata(path)) {
    if (!item.data) continue;
    // A later artwork overwrites an earlier one.
    if (auto fitted = scaledToPreview(platform::decodeImage(*item.data))) writePreview(*fitted, preview);
  }
  // Also true without any artwork: the marker goes, no preview exists, and the next attempt reads
  // the file again.
  return true;
}

bool BackgroundPreviewer::previewMovieThumbnail(const std::string& path, const std::string& preview) {
  // The time is drawn anew on each attempt, so a file that gave no frame may give one later.
  auto thumbnail = platform::MovieThumbnails::thumbnailImageAtTime(path, randomSeekTime(),
                                                                   platform::MovieTimeOption::NearestKeyFrame);
  if (thumbnail) {
    platform::RGBAImage image{thumbnail->width, thumbnail->height, std::move(thumbnail->bytes)};
    if (auto fitted = scaledToPreview(image)) writePreview(*fitted, preview);
  }
  return true;
}

bool BackgroundPreviewer::previewImage(const std::string& path, const std::string& preview) {
  auto image = platform::StillPicture::open(path);
  if (!image) return true;  // an image that cannot be loaded is tried again next time
  auto picture = image->nextPicture(previewSizeOf, platform::PixelLayout::RGB);
  if (picture) writePreview(*picture, preview);
  return true;
}

bool BackgroundPreviewer::previewThroughMediaLibrary(const std::string& path, const std::string& preview) {
  auto movie = platform::StillPicture::open(path);
  if (!movie) return false;
  // With a random time of 15, a movie of 60 seconds is sought at 15 and one of 8 seconds at its
  // middle, 4.
  double duration = movie->durationSeconds();
  double random = randomSeekTime();
  // The key picture at or before the chosen time: a seek to the first key picture after it
  // fails for a movie whose only key picture is its first (a short clip, a screen recording),
  // which would then never get a preview. Failing that, or when nothing is decoded from there,
  // the first picture.
  const bool sought = movie->seek(duration < random ? duration * 0.5 : random, true);
  auto picture = movie->nextPicture(previewSizeOf, platform::PixelLayout::RGB);
  // Going back to 0 is only worth it after a successful seek; otherwise the first attempt already
  // read without one.
  if (!picture && sought && movie->seek(0, true))
    picture = movie->nextPicture(previewSizeOf, platform::PixelLayout::RGB);
  if (!picture) return false;
  writePreview(*picture, preview);
  return true;
}

bool BackgroundPreviewer::processFolder(const std::string& folder) {
  std::error_code ec;
  // A folder that cannot be read ends the loop and counts as walked, so the rest of the tree still
  // gets its turn.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Checked between entries only: a file being decoded is finished before the walk ends.
    if (terminate_.load()) return false;
    std::string name = it->path().filename().string();
    // Without this the walk would make previews of its own previews and markers, which appear in
    // the folder while it is being read.
    if (name.starts_with(".") || endsWithAny(name, {".plist", ".qmpreview.jpg", kFailedMarkerSuffix})) continue;
    std::string full = it->path().string();
    std::error_code typeError;
    // The status of the link itself is taken, so a link to a parent folder cannot make the
    // recursion endless.
    bool ok = fs::is_directory(fs::symlink_status(full, typeError)) ? processFolder(full) : generatePreview(full);
    if (!ok) return false;
  }
  return true;
}

void BackgroundPreviewer::start() {
  // A walk that has come to its end still counts as started: stop must be called before another
  // can begin.
  if (!terminate_.load()) return;
  terminate_ = false;
  // Made before the thread, which uses it as soon as its walk ends.
  previewerThreadlock_ = std::make_unique<platform::ConditionLock>(1);
  previewerThread_.emplace().start([this] { previewer(); });
}

void BackgroundPreviewer::previewer() {
  sched_param lowest{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &lowest);
  processFolder(platform::AppFolders::documents().string());
  previewerThreadlock_->lock();
  // Takes the condition from 1 to 0, also after a walk cut short; stop would otherwise wait
  // forever.
  previewerThreadlock_->unlockWithCondition(previewerThreadlock_->condition() - 1);
}

void BackgroundPreviewer::stop() {
  if (terminate_.load()) return;
  // Set before waiting, so that processFolder returns early at each level. After a finished walk
  // the condition is already 0 and the wait is short.
  terminate_ = true;
  previewerThreadlock_->lockWhenCondition(0);
  previewerThreadlock_->unlock();
  // The thread goes before the lock that its function uses.
  previewerThread_.reset();
  previewerThreadlock_.reset();
}

}  // namespace tandor
