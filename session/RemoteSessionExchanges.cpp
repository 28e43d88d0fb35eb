// The session's data exchanges beside the stream: the size the server renders at, the movie
// profile, the clipboard and the two uploads.
#include <cstdio>

#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/Pasteboard.h"
#include "session/RemoteSession.h"
#include "session/wire/ClientMessage.h"
#include "session/wire/DeviceCommand.h"
#include "session/wire/SessionHeader.h"

namespace tandor {

namespace {

// The format must take exactly one double: "%.0f%% complete..." with 42.4 gives "42% complete...".
// A result longer than 255 characters is cut.
std::string formatPercent(const char* format, double percent) {
  char text[256];
  std::snprintf(text, sizeof text, format, percent);
  return text;
}

}  // namespace

void RemoteSession::sendResizeWithXAndYAndWidthAndHeight(std::int32_t x, std::int32_t y, std::int32_t width,
                                                         std::int32_t height) {
  writeData(ClientMessage::resize(x, y, width, height));
}

void RemoteSession::sendOrientation(std::uint32_t value) { writeData(ClientMessage::orientation(value)); }

std::string RemoteSession::getMovieProfile() { return SessionHeader::movieProfile(); }

void RemoteSession::sendClipboard() {
  auto text = platform::Pasteboard::general().string();
  // No text, or the text sent last, sends nothing. Just one text is remembered, so A, then B, then
  // A again sends A twice.
  if (!text || text == clipboardString_) return;
  // Remembered only once it is on its way, so that a text dropped before the connection
  // exists is sent the next time.
  if (sendCommand(DeviceCommand::clipboard(*text))) clipboardString_ = text;
}

// ---- Uploads ----

void RemoteSession::sendUploadStart() {
  documentUpload_.start(platform::AppFolders::home() / "Documents" / fileToEdit_);
  pushBytes(ClientMessage::uploadStart());
}

// Sends at most one chunk a call, so a document takes repeated calls until a short or empty read
// ends it; with no running upload the call does nothing.
void RemoteSession::uploadFile() {
  if (!documentUpload_.isRunning()) return;
  continueUpload(documentUpload_, kMsgUploadChunk, "Processing file for editing\n%.0f%% complete...");
}

void RemoteSession::sendUploadEnd() {
  if (!documentUpload_.isRunning()) return;
  pushBytes(ClientMessage::uploadEnd());
  listener_.sessionHidesMessage();
}

void RemoteSession::imageUploadStart() {
  imageUpload_.start(platform::AppFolders::temporary() / "upload_image.jpg");
  pushBytes(ClientMessage::imageUploadStart());
}

void RemoteSession::uploadImage() {
  if (!imageUpload_.isRunning()) return;
  continueUpload(imageUpload_, kMsgImageUploadChunk, "Uploading image for insertion \n%.0f%% complete...");
}

// Has no running check, unlike sendUploadEnd, so continueUpload can finish the upload before it
// calls this.
void RemoteSession::imageUploadEnd() {
  pushBytes(ClientMessage::imageUploadEnd());
  listener_.sessionHidesMessage();
  listener_.sessionImageUploaded();
}

void RemoteSession::continueUpload(FileUpload& upload, std::uint8_t chunkType, const char* progressFormat) {
  std::vector<std::uint8_t> chunk;
  long count = upload.readChunk(chunk);
  if (count > 0) {
    pushBytes(chunkType == kMsgUploadChunk ? ClientMessage::uploadChunk(chunk)
                                           : ClientMessage::imageUploadChunk(chunk));
  }
  // A chunk shorter than kChunkSize is the last one. A file of exactly two full chunks ends on a
  // third call, whose read of 0 bytes pushes no chunk, just the end message.
  if (count <= 0 || static_cast<std::size_t>(count) < FileUpload::kChunkSize) {
    if (&upload == &documentUpload_) {
      // Comes before finish, because sendUploadEnd pushes nothing and leaves the message up when
      // the upload is not running.
      sendUploadEnd();
      upload.finish();
    } else {
      upload.finish();
      imageUploadEnd();
    }
  }
  transport_.write();
  if (auto percent = upload.progressPercent()) {
    // The format is also the key of the translation, which must keep the one floating-point
    // conversion and the doubled percent sign.
    listener_.sessionShowsMessage(formatPercent(platform::localized(progressFormat).c_str(), *percent));
  }
}

}  // namespace tandor
