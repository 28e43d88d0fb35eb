/*
 * Joins the session to the view: what the session reports arrives here and goes on to the
 * delegate, to notifications or to the input parts. The stream view is taken down when the session
 * resumes or ends, and getGLView() makes a new one when the decoder next asks for it.
 */
#include "session/RemoteConnection.h"
#include "session/RemoteConnectionInputHost.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Screen.h"

namespace tandor {

RemoteConnection::RemoteConnection(platform::Rect frame) : View(frame) {
  RemoteSessionListener& listener = *this;
  session_ = std::make_unique<RemoteSession>(listener);
  // The test is strict: a screen scale of 2.0 keeps 2.0, while 3.0 gives 1.5. resize() multiplies
  // by it, so a view 400 wide asks for 800 or 600.
  scaleFactor_ = platform::Screen::main().scale() > 2.0 ? 1.5 : 2.0;
  setClipsToBounds(true);
  createInput();
}

// Input parts refer to this view and the session reports to it, so both go before the stream view.
RemoteConnection::~RemoteConnection() {
  stopInput();
  observers_.clear();
  session_.reset();
  destroyStreamView();
}

// Needs the shared owner to exist already, so it cannot be called from the constructor.
std::weak_ptr<MovieDecoder3Delegate> RemoteConnection::pictureDisplay() {
  return std::static_pointer_cast<RemoteConnection>(shared_from_this());
}

// ---- What the session reports ----

void RemoteConnection::sessionDrawStarted() {
  startedDrawing(*this);
  if (delegate_) delegate_->sessionStarted(*this);
}

void RemoteConnection::startedDrawing(RemoteConnection&) {}

void RemoteConnection::sessionCommandReceived(const ServerCommand& command) {
  if (delegate_) delegate_->commandReceivedFromServer(*this, command);
  commandReceivedFromServer(*this, command);
}

void RemoteConnection::sessionServerMessage(const std::string& text) {
  // The list holds weak pointers, so alerts that are gone or dismissed are dropped before
  // counting; otherwise old ones would use up the limit.
  std::erase_if(serverMessages_, [](const auto& weak) {
    auto shown = weak.lock();
    return !shown || !shown->isVisible();
  });
  if (serverMessages_.size() >= kMaxServerMessages) {
    platform::logInfo("server message dropped: " + std::to_string(kMaxServerMessages) + " are shown");
    return;
  }
  auto alert =
      std::make_shared<platform::AlertView>("Message from server", text, nullptr, platform::localized("Dismiss"));
  alert->show();
  serverMessages_.push_back(alert);
}

void RemoteConnection::sessionShowsMessage(const std::string& text) {
  platform::NotificationCenter::defaultCenter().post("showMessageView", this, platform::Dictionary{{"message", text}});
}

void RemoteConnection::sessionHidesMessage() {
  platform::NotificationCenter::defaultCenter().post("hideMessageView", nullptr);
}

void RemoteConnection::addConnectingView() {
  sessionShowsMessage(platform::localized(RemoteSession::kConnectingMessage));
}

void RemoteConnection::removeConnectingView() { sessionHidesMessage(); }

void RemoteConnection::sessionResuming() {
  destroyStreamView();
  if (delegate_) delegate_->sessionResuming(*this);
}

void RemoteConnection::sessionResumed() {
  if (delegate_) delegate_->sessionResumed(*this);
  // resize() does nothing while the session is resuming, so the current size is sent now.
  resize();
}

void RemoteConnection::sessionImageUploaded() { keys_->sendControlCombination("v"); }

void RemoteConnection::sessionEnding() {
  touchInput_->stopMultiTouch();
  localZoom_->stopTimers();
  keys_->cancelArrowKey();
}

void RemoteConnection::sessionEnded(const std::string& reason) {
  // Comes before the delegate call, so the owner can already read the last picture drawn through
  // lastPicture().
  destroyStreamView();
  if (delegate_) delegate_->connectionHasTerminatedWithReason(*this, reason);
  platform::NotificationCenter::defaultCenter().post(kRedrawScreenNoOrientationRecomputeNotification, this);
}

}  // namespace tandor
