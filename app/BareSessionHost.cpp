/*
 * Runs one session of the newer engine in a window of its own and saves its last picture when the
 * session ends. start() sets up window, view, delegate and address before it connects. The end of
 * the session comes back as a delegate call, and the picture is taken there from the connection
 * that ended. finish() then takes the view down and reports whether that save worked.
 */
#include "app/BareSessionHost.h"

#include <iostream>

#include "app/Options.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/decoding/JpegFile.h"

namespace tandor {

BareSessionHost::BareSessionHost(std::string address, std::optional<std::filesystem::path> snapshot)
    : address_(std::move(address)), snapshot_(std::move(snapshot)) {}

BareSessionHost::~BareSessionHost() {
  // After finish() the view is already gone; this covers a host destroyed without it.
  if (view_) view_->setDelegate(nullptr);
}

void BareSessionHost::start() {
  platform::Application::shared().launch();
  auto frame = platform::Screen::main().bounds();
  window_ = std::make_shared<platform::Window>(frame);
  view_ = std::make_shared<UIRemoteViewBrowser>(frame);
  window_->addSubview(view_);
  window_->makeKeyAndVisible();
  view_->setDelegate(this);
  view_->setBrowserObject(std::make_shared<AddressTab>(address_));
  view_->resizeFrame(frame);
  std::cerr << "session: opening " << address_ << std::endl;
  view_->startFlashConnection();
}

bool BareSessionHost::finish() {
  if (view_) {
    // The delegate is still set here, so an end reported during disconnect() reaches this host and
    // can still save the picture. It is cleared only afterwards, before the view is let go.
    if (!view_->isTerminating()) view_->disconnect();
    view_->setDelegate(nullptr);
    // Watches the view without keeping it alive, to tell after the poll whether something else
    // still owns it.
    std::weak_ptr<UIRemoteViewBrowser> released = view_;
    view_.reset();
    // An ended session view keeps itself until the event that ended it has been handled: that
    // work is still queued on the run loop, which has stopped by now.
    platform::RunLoop::main().poll();
    if (!released.expired()) platform::logWarning("the session view outlived its host");
  }
  // True when no picture was asked for; otherwise the save made at the session's end decides.
  return !snapshot_ || snapshotSaved_;
}

void BareSessionHost::saveSnapshot(const RemoteConnection& session) {
  if (session.lastPicture().pixels.empty()) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  std::string error;
  auto target = snapshotTarget(*snapshot_, error);
  // Without a target the writer is not called, and the text in error is printed instead.
  snapshotSaved_ = target && writeJpegFile(session.lastPicture(), *target);
  if (!target) {
    std::cerr << "session: " << error << std::endl;
  } else {
    std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
              << snapshot_->string() << std::endl;
  }
}

void BareSessionHost::commandReceivedFromServer(RemoteConnection& sender, const std::string& command) {
  std::cerr << "session: command " << command << std::endl;
  // The host stands in as the view's delegate, so it has to pass each command on to the view
  // itself.
  view_->commandReceivedFromServer(sender, command);
}

void BareSessionHost::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) {
  std::cerr << "session: ended: " << reason << std::endl;
  if (snapshot_) saveSnapshot(sender);
}

void BareSessionHost::sessionStarted(RemoteConnection&) { std::cerr << "session: started" << std::endl; }

}  // namespace tandor
