// The session view's display and its data exchanges: the stream view laid out for the picture,
// zoom and scroll limits, the size the server renders at, the movie profile, the clipboard and
// the two uploads.
#include <cmath>
#include <cstdio>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/DeviceCommand.h"
#include "session/RemoteConnection.h"
#include "session/wire/SessionHeader.h"

namespace tandor {

namespace {

std::string formatPercent(const char* format, double percent) {
  char text[256];
  std::snprintf(text, sizeof text, format, percent);
  return text;
}

}  // namespace

std::shared_ptr<YUVRGBGLView> RemoteConnection::getGLView() {
  if (platform::Application::shared().applicationState() != platform::ApplicationState::Active || !movieDecoder_) {
    return nullptr;
  }
  int pictureWidth = movieDecoder_->width();
  int pictureHeight = movieDecoder_->height();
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
    insertSubviewBelowSubview(streamView_, touchInput_->mouseView());
    firstDraw_ = true;
    removeConnectingView();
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
  if (streamView_->presentedCount() > 0) lastPicture_ = std::move(picture);
  streamView_->removeFromSuperview();
  streamView_.reset();
}

void RemoteConnection::fixScrollIfNeeded() { localZoom_->applyLocalPan(0, 0, keyboardCoveredHeight()); }

void RemoteConnection::videoActive() {
  if (bOfficialStart_) return;
  bOfficialStart_ = true;
  sendClipboard();
}

void RemoteConnection::resize() {
  if (!bOfficialStart_) return;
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

void RemoteConnection::sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width,
                                                            std::int32_t height) {
  writeData(ClientMessage::resize(x, y, width, height));
}

void RemoteConnection::sendOrientation(std::uint32_t value) { writeData(ClientMessage::orientation(value)); }

std::string RemoteConnection::getMovieProfile() { return SessionHeader::movieProfile(); }

void RemoteConnection::sendClipboard() {
  auto text = platform::Pasteboard::general().string();
  if (!text || text == clipboardString_) return;
  // Remembered only once it is on its way, so that a text dropped before the connection
  // exists is sent the next time.
  if (sendCommand(DeviceCommand::clipboard(*text))) clipboardString_ = text;
}

// ---- Uploads ----

void RemoteConnection::sendUploadStart() {
  documentUpload_.start(platform::AppFolders::home() / "Documents" / fileToEdit_);
  pushBytes(ClientMessage::uploadStart());
}

void RemoteConnection::uploadFile() {
  if (!documentUpload_.isRunning()) return;
  continueUpload(documentUpload_, kMsgUploadChunk, "Processing file for editing\n%.0f%% complete...");
}

void RemoteConnection::sendUploadEnd() {
  if (!documentUpload_.isRunning()) return;
  pushBytes(ClientMessage::uploadEnd());
  platform::NotificationCenter::defaultCenter().post("hideMessageView", nullptr);
}

void RemoteConnection::imageUploadStart() {
  imageUpload_.start(platform::AppFolders::temporary() / "upload_image.jpg");
  pushBytes(ClientMessage::imageUploadStart());
}

void RemoteConnection::uploadImage() {
  if (!imageUpload_.isRunning()) return;
  continueUpload(imageUpload_, kMsgImageUploadChunk, "Uploading image for insertion \n%.0f%% complete...");
}

void RemoteConnection::imageUploadEnd() {
  pushBytes(ClientMessage::imageUploadEnd());
  platform::NotificationCenter::defaultCenter().post("hideMessageView", nullptr);
  keys_->sendControlCombination("v");  // the server pastes the image where the caret is
}

void RemoteConnection::continueUpload(FileUpload& upload, std::uint8_t chunkType, const char* progressFormat) {
  std::vector<std::uint8_t> chunk;
  long count = upload.readChunk(chunk);
  if (count > 0) {
    pushBytes(chunkType == kMsgUploadChunk ? ClientMessage::uploadChunk(chunk) : ClientMessage::imageUploadChunk(chunk));
  }
  if (count <= 0 || static_cast<std::size_t>(count) < FileUpload::kChunkSize) {
    if (&upload == &documentUpload_) {
      sendUploadEnd();
      upload.finish();
    } else {
      upload.finish();
      imageUploadEnd();
    }
  }
  transport_.write();
  if (auto percent = upload.progressPercent()) {
    platform::NotificationCenter::defaultCenter().post(
        "showMessageView", this,
        platform::Dictionary{{"message", formatPercent(platform::localized(progressFormat).c_str(), *percent)}});
  }
}

}  // namespace tandor
