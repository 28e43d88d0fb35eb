/*
 * Runs one framebuffer-engine session for a web address and passes decoded pictures on to its
 * connection. start() builds the view, gives it its delegate and address, and only then opens the
 * connection; from there the session reports back through the delegate calls. Pictures arrive
 * through the relay, which refers back to the host. finish() reads the picture from the view's
 * content, so it has to run while the view still exists.
 */
#include "app/BareFramebufferSessionHost.h"

#include <iostream>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "session/decoding/JpegFile.h"
#include "session/framebuffer/UIFlashViewBrowser.h"
#include "session/framebuffer/VNCContentView.h"

namespace tandor {

namespace {

constexpr int kSnapshotQuality = 10;

// Hands pictures to the host without owning it.
class ImageRelay : public UpdateMovieImageProtocol {
 public:
  // The reference is good only while the host lives. The host keeps the one strong pointer and
  // gives out a weak one, so a receiver must not hold on to a locked pointer.
  explicit ImageRelay(UpdateMovieImageProtocol& host) : host_(host) {}
  void updateMovieImage(std::shared_ptr<GeneratedImage> image) override { host_.updateMovieImage(std::move(image)); }

 private:
  UpdateMovieImageProtocol& host_;
};

}  // namespace

BareFramebufferSessionHost::BareFramebufferSessionHost(std::string address,
                                                       std::optional<std::filesystem::path> snapshot)
    : address_(std::move(address)), snapshot_(std::move(snapshot)), imageRelay_(std::make_shared<ImageRelay>(*this)) {}

BareFramebufferSessionHost::~BareFramebufferSessionHost() {
  if (view_) {
    // Cleared before stop(), so that nothing stop() sets off can call back into a host that is
    // being destroyed.
    view_->setDelegate(nullptr);
    view_->stop();
  }
}

void BareFramebufferSessionHost::start() {
  platform::Application::shared().launch();
  auto frame = platform::Screen::main().bounds();
  view_ = std::make_shared<UIFlashViewBrowser>(frame);
  view_->setDelegate(this);
  view_->setBrowserObject(std::make_shared<AddressTab>(address_));
  std::cerr << "session: opening " << address_ << " (framebuffer engine)" << std::endl;
  view_->startFlashConnection();
}

void BareFramebufferSessionHost::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  // A picture that comes before start(), or while the view has no connection, is dropped.
  if (view_ && view_->connection()) view_->connection()->updateMovieImage(std::move(image));
}

bool BareFramebufferSessionHost::finish() {
  if (!snapshot_) return true;
  // View, content view and picture may each be missing; a null picture skips the write and counts
  // as not saved.
  auto content = view_ ? view_->getContentView() : nullptr;
  auto picture = content ? content->videoImage() : nullptr;
  const bool saved = picture && writeJpegFile(*snapshot_, picture->pixels(), picture->width(), picture->bytesPerRow(),
                                               picture->height(), JpegPixelLayout::RGB, kSnapshotQuality);
  std::cerr << "session: " << (saved ? "last picture saved in " : "could not save the picture in ")
            << snapshot_->string() << std::endl;
  return saved;
}

void BareFramebufferSessionHost::sessionStarted(VNCView&) { std::cerr << "session: started" << std::endl; }

void BareFramebufferSessionHost::sessionEnded(VNCView&) {
  // A repeated report of the end is ignored, so the line is written once.
  if (ended_) return;
  ended_ = true;
  std::cerr << "session: ended" << std::endl;
}

}  // namespace tandor
