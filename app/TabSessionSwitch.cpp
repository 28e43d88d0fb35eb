#include "app/TabSessionSwitch.h"

#include <iostream>

#include "app/Options.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "session/RemoteConnection.h"
#include "session/decoding/JpegFile.h"

namespace tandor {

TabSessionSwitch::TabSessionSwitch(BrowserViewController& browser, std::optional<std::filesystem::path> snapshot)
    : browser_(browser), snapshot_(std::move(snapshot)) {}

TabSessionSwitch::~TabSessionSwitch() { finish(); }

void TabSessionSwitch::startFlashSession() {
  auto tab = browser_.activeBrowserObject();
  if (!tab) {
    platform::logWarning("no remote session: no tab is active");
    return;
  }
  browser_.startFlashSession();
  auto* session = dynamic_cast<RemoteConnection*>(browser_.theView().get());
  if (!session) return;
  // The program hears the session first and hands every report on to the browser screen.
  session->setDelegate(this);
  sessionRan_ = true;
  std::cerr << "session: opening " << tab->weburl() << std::endl;
}

void TabSessionSwitch::terminateFlash() {
  if (browser_.theView()) browser_.stopFlashSessionImmediately();
}

void TabSessionSwitch::enterBackground() {
  if (auto* session = browser_.session()) session->enterBackground();
}

bool TabSessionSwitch::finish() {
  std::weak_ptr<platform::View> released = browser_.theView();
  terminateFlash();
  // An ended session view keeps itself until the event that ended it has been handled: that
  // work is still queued on the run loop, which has stopped by now.
  platform::RunLoop::main().poll();
  if (!released.expired()) platform::logWarning("the session view outlived the browser's hold on it");
  return !snapshot_ || !sessionRan_ || snapshotSaved_;
}

void TabSessionSwitch::commandReceivedFromServer(RemoteConnection& sender, const std::string& command) {
  std::cerr << "session: command " << command << std::endl;
  browser_.commandReceivedFromServer(sender, command);
}

void TabSessionSwitch::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) {
  std::cerr << "session: ended: " << reason << std::endl;
  if (snapshot_) saveSnapshot(sender);
  browser_.connectionHasTerminatedWithReason(sender, reason);
}

void TabSessionSwitch::sessionStarted(RemoteConnection& sender) {
  std::cerr << "session: started" << std::endl;
  browser_.sessionStarted(sender);
}

void TabSessionSwitch::saveSnapshot(const RemoteConnection& session) {
  if (session.lastPicture().pixels.empty()) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  std::string error;
  auto target = snapshotTarget(*snapshot_, error);
  snapshotSaved_ = target && writeJpegFile(session.lastPicture(), *target);
  if (!target) {
    std::cerr << "session: " << error << std::endl;
  } else {
    std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
              << snapshot_->string() << std::endl;
  }
}

}  // namespace tandor
