#include "session/framebuffer/VNCView.h"

#include <cmath>

#include "platform/audio/AudioSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "session/framebuffer/RFBSessionHeader.h"
#include "session/framebuffer/VNCContentView.h"
#include "session/framebuffer/VNCScrollerView.h"
#include "session/service/ProfileRequest.h"

namespace tandor {

namespace {

void activateAudioSession(bool active) {
  auto& session = platform::AudioSession::shared();
  session.setCategory(platform::AudioSessionCategory::Playback);
  session.setActive(active);
}

}  // namespace

VNCView::VNCView(platform::Rect frame, bool browserMode) : platform::View(frame), browserMode_(browserMode) {
  const platform::Rect bounds(0, 0, frame.width(), frame.height());
  activateAudioSession(true);
  scroller_ = std::make_shared<VNCScrollerView>(bounds);
  scroller_->setContentSize(bounds.size);
  screenView_ = std::make_shared<VNCContentView>(bounds);
  screenView_->setFirstPictureShown([this] {
    if (delegate_) delegate_->firstPictureShown(*this);
  });
  contentOuterView_ = std::make_shared<platform::View>(bounds);
  contentOuterView_->addSubview(screenView_);
  // Touches go to the scroller, whatever part of the picture they land on.
  contentOuterView_->setUserInteractionEnabled(false);
  setBackgroundColor(platform::Color::black());
  scroller_->addSubview(contentOuterView_);
  addSubview(scroller_);
  scroller_->setVNCView(this);

  reminderView_ = std::make_shared<platform::View>(bounds);
  reminderView_->setAlpha(0.5);
  reminderView_->setUserInteractionEnabled(false);
  reminderView_->setBackgroundColor(platform::Color::black());
  reminderView_->setHidden(true);
  auto label = std::make_shared<platform::Label>(bounds);
  label->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
  label->setBackgroundColor(platform::Color::white());
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setText(platform::localized(kFlashModeReminderText));
  reminderView_->addSubview(label);
  addSubview(reminderView_);

  resetInterationTimer();
}

VNCView::~VNCView() {
  activateAudioSession(false);
  stop();
}

void VNCView::setConnection(std::shared_ptr<RFBConnection> connection) {
  connection_ = std::move(connection);
  if (connection_) {
    isFirstDisplay_ = false;
    filter_ = &connection_->eventFilter();
    filter_->setView(scroller_.get());
    scroller_->setEventFilter(filter_);
    tellPictureSize();
  } else {
    filter_ = nullptr;
    if (scroller_) scroller_->setEventFilter(nullptr);
    if (screenView_) screenView_->setOrientationState(0);
  }
}

// ---- The session's road ----

void VNCView::startFlashConnection() {
  profileConnection_ = std::make_unique<ProfileRequest>(profileTimeout_);
  profileConnection_->onProfile = [this](const platform::Dictionary& reply) {
    auto request = std::move(profileConnection_);  // released when the session is open
    startVNCConnection(reply);
  };
  profileConnection_->onFailed = [this](const ProfileFailure& failure) {
    platform::logInfo("session request failed: " + failure.message);
    auto request = std::move(profileConnection_);
    auto keepAlive = weak_from_this().lock();
    reportEnd(std::string(RFBEndReason::kUnableToConnect));
  };
  profileConnection_->start();
}

void VNCView::startVNCConnection(const platform::Dictionary& reply) {
  reply_ = reply;
  auto host = reply.find("h");
  auto connection = std::make_shared<RFBConnection>(
      host != reply.end() ? host->second.stringValue().value_or("") : std::string(), this);
  connection->setDelegate(this);
  setConnection(std::move(connection));
  activateAudioSession(true);
  const std::string header =
      RFBSessionHeader::build(reply, RFBConnection::getMovieProfile(), platform::Device::model());
  connection_->writeData(std::span(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()));
  connection_->openConnectionReturningError();
  connectionTimer_.start(kConnectionTimeout, false, [this] { connectionTimeout(); });
}

void VNCView::connectionTimeout() {
  // The browser screen may let go of this view in answer: it stays until the call returns.
  auto keepAlive = weak_from_this().lock();
  reportEnd(std::string(resuming_ ? RFBEndReason::kConnectionLost : RFBEndReason::kUnableToConnectRemote));
}

void VNCView::startedDrawing(RFBConnection&) {
  connectionTimer_.stop();
  if (resuming_) {
    resuming_ = false;
    if (delegate_) delegate_->sessionResumed(*this);
  }
  if (delegate_) delegate_->sessionStarted(*this);
}

// One reopening for each silence: the connection watches only once its server draws, and a
// reopened one that does not draw within kConnectionTimeout ends the session.
void VNCView::serverWentSilent(RFBConnection&) {
  if (resuming_ || ended_) return;
  auto keepAlive = weak_from_this().lock();
  platform::logInfo("session server silent for " +
                    std::to_string(static_cast<int>(ServerSilenceWatch::kSilenceSeconds)) +
                    " s: reopening the connection");
  resumeConnection();
}

void VNCView::resumeConnection() {
  resuming_ = true;
  connectionTimer_.stop();
  if (connection_) {
    // Released without a word: the session goes on with the next connection.
    connection_->setDelegate(nullptr);
    connection_->setView(nullptr);
    setConnection(nullptr);
  }
  if (delegate_) delegate_->sessionResuming(*this);
  resumeTimer_.start(kResumeDelay, false, [this] {
    auto keepAlive = weak_from_this().lock();
    if (!ended_) startVNCConnection(reply_);
  });
}

void VNCView::connectionHasTerminatedWithReason(RFBConnection&, const std::optional<std::string>& reason) {
  // A reopened connection that fails has lost the session that drew before.
  if (resuming_ && reason == RFBEndReason::kUnableToConnect) {
    reportEnd(std::string(RFBEndReason::kConnectionLost));
    return;
  }
  reportEnd(reason);
}

void VNCView::reportEnd(const std::optional<std::string>& reason) {
  if (ended_) return;
  ended_ = true;
  endReason_ = reason;
  // The delegate does not hear the reason: it is logged here, once, as the newer engine does.
  platform::logInfo("session ended: " + reason.value_or(""));
  if (delegate_) delegate_->sessionEnded(*this);
}

std::weak_ptr<UpdateMovieImageProtocol> VNCView::movieImageReceiver() {
  return delegate_ ? delegate_->movieImageReceiver() : std::weak_ptr<UpdateMovieImageProtocol>{};
}

void VNCView::disconnect() { endConnection(RFBEndReason::kUserInitiated); }

void VNCView::endConnection(const std::string& reason) {
  // The end reaches the browser screen, which may let go of this view and its connection in
  // answer: both stay until the call returns.
  auto keepAlive = weak_from_this().lock();
  if (auto connection = connection_) {
    connection->terminateConnection(reason);
  } else if (resuming_) {
    // Between two connections: the session ends here.
    resumeTimer_.stop();
    reportEnd(reason);
  }
}

void VNCView::stop() {
  connectionTimer_.stop();
  resumeTimer_.stop();
  interationTimer_.stop();
  countDownTimer_.stop();
  if (reminderView_) reminderView_->removeFromSuperview();
  profileConnection_.reset();
  if (connection_) {
    // The connection is released without telling this view again.
    connection_->setDelegate(nullptr);
    connection_->setView(nullptr);
    setConnection(nullptr);
  }
  if (screenView_) {
    screenView_->setFirstPictureShown(nullptr);
    screenView_->removeFromSuperview();
    screenView_.reset();
  }
  if (contentOuterView_) {
    contentOuterView_->removeFromSuperview();
    contentOuterView_.reset();
  }
  if (scroller_) {
    scroller_->removeFromSuperview();
    scroller_->stopTimers();
    scroller_.reset();
  }
}

void VNCView::enterBackground() {
  if (connection_) connection_->setPauseAudio(true);
}

void VNCView::enterForeground() {
  if (connection_) connection_->setPauseAudio(false);
}

// ---- Inactivity ----

void VNCView::resetInterationTimer() {
  interationTimer_.start(kInactivityLimit, false, [this] { startReminder(); });
  if (!countDownTimer_.isActive() || !reminderView_) return;
  countDownTimer_.stop();
  reminderView_->setHidden(false);
  reminderView_->setAlpha(0.7);
  std::weak_ptr<platform::View> reminder = reminderView_;
  platform::View::animate(
      1.0,
      [reminder] {
        if (auto view = reminder.lock()) view->setAlpha(0);
      },
      [reminder](bool) {
        if (auto view = reminder.lock()) view->setHidden(true);
      });
}

void VNCView::startReminder() {
  countDownTimer_.start(kReminderCountdown, false, [this] { inactivityTimeout(); });
  if (!reminderView_) return;
  reminderView_->setHidden(false);
  reminderView_->setAlpha(0);
  std::weak_ptr<platform::View> reminder = reminderView_;
  platform::View::animate(1.0, [reminder] {
    if (auto view = reminder.lock()) view->setAlpha(0.7);
  });
}

void VNCView::inactivityTimeout() {
  interationTimer_.stop();
  endConnection(RFBEndReason::kInactivityTimeout);
}

// ---- Layout and pictures ----

void VNCView::resizeFrame(platform::Rect frame) {
  setFrame(frame);
  const platform::Rect bounds(0, 0, frame.width(), frame.height());
  if (scroller_) {
    scroller_->setFrame(bounds);
    scroller_->setContentSize(bounds.size);
    if (!browserMode_) scroller_->setScrollEnabled(false);
  }
  if (contentOuterView_) contentOuterView_->setFrame(bounds);
  if (screenView_) {
    screenView_->setFrame(bounds);
    screenView_->videoImageView().setFrame(bounds);
  }
  if (reminderView_) reminderView_->setFrame(bounds);
  tellPictureSize();
  if (connection_ && scroller_) {
    const double zoom = scroller_->currentZoom();
    connection_->sendResizeWithXAndYAndWidthAndHeight(7, 10, static_cast<int>(frame.width() / zoom),
                                                      static_cast<int>(frame.height() / zoom));
  }
}

void VNCView::tellPictureSize() {
  if (!connection_ || !screenView_) return;
  const platform::Size points = screenView_->videoImageView().frame().size;
  // The scale of the screen the view is drawn on, as it is now: a desktop window that opens
  // after the session started draws at its own scale, and pictures made at a larger one would
  // only be scaled down again on every redraw.
  const double scale = window() && window()->screen() ? window()->screen()->scale() : platform::Screen::main().scale();
  connection_->setScreenSize(static_cast<int>(std::lround(points.width * scale)),
                             static_cast<int>(std::lround(points.height * scale)));
}

void VNCView::setRemoteDisplaySize(double width, double height) {
  vncScreenSize_ = {width, width > 0 ? std::min(height, kMaxRemotePixels / width) : height};
}

void VNCView::displayFromBuffer(const platform::Rect&) { isFirstDisplay_ = true; }

void VNCView::updateMovieImage(std::shared_ptr<GeneratedImage> image) {
  // The next pictures are made at the size this one would be shown at now.
  tellPictureSize();
  if (screenView_) screenView_->updateMovieImage(std::move(image));
}

// ---- Keys ----

void VNCView::insertText(const std::string& text) {
  if (filter_) filter_->keyTyped(text);
}

void VNCView::deleteBackward() {
  if (filter_) filter_->keyTyped(std::string(1, '\x7F'));
}

void VNCView::sendESCKey() {
  if (connection_) connection_->sendEscapeKey();
}

void VNCView::sendTabKey() {
  if (connection_) connection_->sendTabKey();
}

}  // namespace tandor
