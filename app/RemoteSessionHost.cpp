/*
 * Runs one tab's remote session in a view and acts as that view's delegate, writing the session's
 * progress to standard error. When the session reports its end, the last picture is saved if a
 * snapshot path was given, and finish tells whether that worked. start belongs before finish,
 * which gives the view up.
 */
#include "app/RemoteSessionHost.h"

#include <iostream>

#include "app/Options.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "session/UIRemoteViewBrowser.h"
#include "session/decoding/JpegFile.h"

namespace tandor {

RemoteSessionHost::RemoteSessionHost(std::shared_ptr<SessionTab> tab, platform::Rect frame,
                                     std::optional<std::filesystem::path> snapshot)
    : tab_(std::move(tab)), snapshot_(std::move(snapshot)) {
  view_ = std::make_shared<UIRemoteViewBrowser>(frame);
  view_->setDelegate(this);
  view_->setBrowserObject(tab_);
}

RemoteSessionHost::~RemoteSessionHost() {
  // The view is shared through view() and may outlive this host, so it must not keep pointing to
  // it.
  if (view_) view_->setDelegate(nullptr);
}

void RemoteSessionHost::start() {
  view_->resizeFrame(view_->frame());
  std::cerr << "session: opening " << tab_->weburl() << std::endl;
  view_->startFlashConnection();
}

std::shared_ptr<platform::View> RemoteSessionHost::view() const { return view_; }

void RemoteSessionHost::enterBackground() {
  if (view_) view_->enterBackground();
}

bool RemoteSessionHost::finish() {
  if (view_) {
    // Disconnecting comes before the delegate is cleared: an end reported during this call still
    // reaches this host, which then saves the snapshot.
    if (!view_->isTerminating()) view_->disconnect();
    view_->setDelegate(nullptr);
    std::weak_ptr<UIRemoteViewBrowser> released = view_;
    view_.reset();
    // An ended session view keeps itself until the event that ended it has been handled: that
    // work is still queued on the run loop, which has stopped by now.
    platform::RunLoop::main().poll();
    // A holder of the pointer from view() also keeps the view alive and brings this warning.
    if (!released.expired()) platform::logWarning("the session view outlived its host");
  }
  // Without a snapshot path there is nothing that could fail, so the answer is true.
  return !snapshot_ || snapshotSaved_;
}

// Needs snapshot_ to be set, which the caller tests. A session that ended before any picture came
// writes no file.
void RemoteSessionHost::saveSnapshot(const RemoteConnection& session) {
  if (session.lastPicture().pixels.empty()) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  std::string error;
  auto target = snapshotTarget(*snapshot_, error);
  // A path that cannot be resolved skips the writing and counts as not saved.
  snapshotSaved_ = target && writeJpegFile(session.lastPicture(), *target);
  if (!target) {
    std::cerr << "session: " << error << std::endl;
  } else {
    std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
              << snapshot_->string() << std::endl;
  }
}

// As the delegate, this host receives the command in the view's place, so it passes it back to the
// view after logging it.
void RemoteSessionHost::commandReceivedFromServer(RemoteConnection& sender, const std::string& command) {
  std::cerr << "session: command " << command << std::endl;
  view_->commandReceivedFromServer(sender, command);
}

void RemoteSessionHost::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) {
  std::cerr << "session: ended: " << reason << std::endl;
  if (snapshot_) saveSnapshot(sender);
}

void RemoteSessionHost::sessionStarted(RemoteConnection&) { std::cerr << "session: started" << std::endl; }

}  // namespace tandor
