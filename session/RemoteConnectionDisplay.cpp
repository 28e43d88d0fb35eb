// The session view's display: the stream view laid out for the picture, zoom and scroll limits,
// and the size the server renders at.
#include <cmath>

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "session/RemoteConnection.h"

namespace tandor {

std::shared_ptr<YUVRGBGLView> RemoteConnection::getGLView() {
  const auto& movieDecoder = session_->movieDecoder();
  if (platform::Application::shared().applicationState() != platform::ApplicationState::Active || !movieDecoder) {
    return nullptr;
  }
  int pictureWidth = movieDecoder->width();
  int pictureHeight = movieDecoder->height();
  platform::Size size = bounds().size;
  if (streamView_ && !streamView_->fail() && size == streamDimensions_ && pictureWidth == movieWidth_ &&
      pictureHeight == movieHeight_) {
    return streamView_;
  }
  if (pictureWidth <= 0 || pictureHeight <= 0) return nullptr;
  double fit = size.width / pictureWidth;
  platform::Rect viewBounds(0, 0, pictureWidth * fit, pictureHeight * fit);
  double screenScale = window() && window()->screen() ? window()->screen()->scale() : platform::Screen::main().scale();
  if (streamView_) {
    streamView_->updateViewWithBounds(viewBounds, pictureWidth, pictureHeight, true, true, screenScale);
  } else {
    streamView_ = YUVRGBGLView::createViewWithBounds(viewBounds, pictureWidth, pictureHeight, true, true, screenScale);
    // Touches on the picture are the session view's (its gestures and multi-touch take them).
    streamView_->setUserInteractionEnabled(false);
    streamView_->setFirstPictureDrawn([connection = weak_from_this()] {
      if (auto alive = std::static_pointer_cast<RemoteConnection>(connection.lock())) alive->tellFirstPictureShown();
    });
    insertSubviewBelowSubview(streamView_, touchInput_->mouseView());
    session_->pictureShown();
    platform::NotificationCenter::defaultCenter().post("hideDocWebView", nullptr);
  }
  localZoom_->resetLocalZoom();
  fixScrollIfNeeded();
  streamDimensions_ = size;
  movieWidth_ = pictureWidth;
  movieHeight_ = pictureHeight;
  return streamView_;
}

void RemoteConnection::destroyStreamView() {
  if (!streamView_) return;
  // The last picture drawn outlives the stream view, for whoever wants to keep it after the end.
  // Stopping waits for the picture being drawn only (those still queued are dropped), so the
  // count is then final.
  auto picture = streamView_->destroyKeepingLastPicture();
  if (streamView_->presentedCount() > 0) {
    lastPictureSource_ = std::move(picture);
    lastPicture_.reset();
  }
  streamView_->removeFromSuperview();
  streamView_.reset();
}

const platform::RGBAImage& RemoteConnection::lastPicture() const {
  if (!lastPicture_) lastPicture_ = lastPictureSource_ ? lastPictureSource_() : platform::RGBAImage{};
  return *lastPicture_;
}

void RemoteConnection::tellFirstPictureShown() {
  if (firstPictureTold_) return;
  firstPictureTold_ = true;
  if (delegate_) delegate_->firstPictureShown(*this);
}

void RemoteConnection::fixScrollIfNeeded() { localZoom_->applyLocalPan(0, 0, keyboardCoveredHeight()); }

void RemoteConnection::videoActive() {
  if (bOfficialStart_) return;
  bOfficialStart_ = true;
  sendClipboard();
}

void RemoteConnection::resize() {
  // A reopening connection is sized once it has opened.
  if (!bOfficialStart_ || session_->isResuming()) return;
  double w = bounds().size.width;
  double h = bounds().size.height;
  if (reminderView_) reminderView_->setFrame({0, 0, w, h});
  sendResizeWithXAndYAndWidthAndHeight(7, 10, static_cast<std::int32_t>(std::trunc(w * scaleFactor_)),
                                       static_cast<std::int32_t>(std::trunc(h * scaleFactor_)));
  if (auto* left = gameControls_->leftJoyStick()) {
    left->setFrame({{40, h - 450}, left->frame().size});
  }
  if (auto* right = gameControls_->rightJoyStick()) {
    right->setFrame({{w - 40 - right->frame().size.width, h - 450}, right->frame().size});
  }
}

}  // namespace tandor
