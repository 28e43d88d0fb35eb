/*
 * Runs the framebuffer-engine session of one tab and saves its last picture when the session ends.
 * The constructor already makes the view, so view() can be placed on screen before start()
 * connects it. Pictures come in through the relay and go to the view's connection. The end is
 * reported by a delegate call that reads the picture from the view, so finish() disconnects first
 * and gives up delegate and view afterwards.
 */
#include "app/FramebufferSessionHost.h"

#include <iostream>

#include "app/Options.h"
#include "session/decoding/JpegFile.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCContentView.h"

namespace tandor {

namespace {

// Hands pictures to the host without owning it.
class ImageRelay : public UpdateMovieImageProtocol {
 public:
  // Valid only while the host lives, since the relay does not keep it alive.
  explicit ImageRelay(UpdateMovieImageProtocol& host) : host_(host) {}
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override { host_.updateMovieImage(std::move(image)); }

 private:
  UpdateMovieImageProtocol& host_;
};

}  // namespace

FramebufferSessionHost::FramebufferSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame,
                                               std::optional<std::filesystem::path> snapshot)
    : tab_(std::move(tab)),
      snapshot_(std::move(snapshot)),
      imageRelay_(std::make_shared<ImageRelay>(*this)) {
  view_ = std::make_shared<UIFlashViewBrowser>(frame);
  view_->setDelegate(this);
  view_->setBrowserObject(tab_);
}

// finish() may have run before: it then finds no view and does nothing more.
FramebufferSessionHost::~FramebufferSessionHost() { finish(); }

void FramebufferSessionHost::start() {
  std::cerr << "session: opening " << tab_->weburl() << " (framebuffer engine)" << std::endl;
  view_->startFlashConnection();
}

void FramebufferSessionHost::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  if (view_ && view_->connection()) view_->connection()->updateMovieImage(std::move(image));
}

std::shared_ptr<platform::View> FramebufferSessionHost::view() const { return view_; }

void FramebufferSessionHost::enterBackground() {
  if (view_) view_->enterBackground();
}

bool FramebufferSessionHost::finish() {
  if (view_) {
    // Delegate and view are still in place, so an end reported from within this call can save the
    // picture.
    view_->disconnect();  // nothing when the session has ended
    view_->setDelegate(nullptr);
    view_->stop();
    view_.reset();
  }
  // With a snapshot requested, this is true only if saveSnapshot() has written it.
  return !snapshot_ || snapshotSaved_;
}

void FramebufferSessionHost::saveSnapshot() {
  auto* content = view_ ? view_->getContentView() : nullptr;
  auto picture = content ? content->videoImage() : nullptr;
  if (!picture) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  // The decoder's RGB rows as the JPEG writer takes them.
  platform::RGBAImage image{picture->width(), picture->height(), {}};
  // Four bytes a pixel; the cast comes first so that the whole product is computed in size_t and
  // not in int.
  image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    // Rows are found by bytesPerRow, which may exceed width * 3. With a width of 2 and 8 bytes a
    // row, row 1 starts at byte 8 and the two bytes of padding before it are skipped.
    const std::uint8_t* row = picture->pixels() + static_cast<std::ptrdiff_t>(y) * picture->bytesPerRow();
    // Three bytes in, four out, with 255 as opaque alpha: pixel 1 takes bytes 3, 4 and 5 of its
    // row.
    for (int x = 0; x < image.width; ++x) image.pixels.insert(image.pixels.end(), {row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255});
  }
  std::string error;
  auto target = snapshotTarget(*snapshot_, error);
  // A missing target skips the write and leaves the flag false.
  snapshotSaved_ = target && writeJpegFile(image, *target);
  if (!target) {
    std::cerr << "session: " << error << std::endl;
  } else {
    std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
              << snapshot_->string() << std::endl;
  }
}

void FramebufferSessionHost::sessionStarted(VNCView&) { std::cerr << "session: started" << std::endl; }

void FramebufferSessionHost::sessionEnded(VNCView&) {
  // Only the first report counts; a later one would write the picture again.
  if (ended_) return;
  ended_ = true;
  std::cerr << "session: ended" << std::endl;
  if (snapshot_) saveSnapshot();
}

}  // namespace tandor
