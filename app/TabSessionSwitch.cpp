/*
 * Starts and ends the browser's remote session through the session hand-over and sits between the
 * two as the session's delegate. Reports are logged here first; starts, interruptions, reopenings
 * and ends then go on to the hand-over. The end report of either engine also saves the last
 * picture when a path was given. finish() ends what still runs, lets queued work complete, and
 * then judges from the flags those reports left whether a wanted snapshot is missing.
 */
#include "app/TabSessionSwitch.h"

#include <iostream>

#include "app/Options.h"
#include "browser/session/RemoteSessionHandover.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "session/RemoteBrowserProtocol.h"
#include "session/RemoteConnection.h"
#include "session/decoding/JpegFile.h"
#include "session/framebuffer/VNCContentView.h"
#include "session/framebuffer/VNCView.h"

namespace tandor {

namespace {

// The framebuffer engine's last picture shown.
platform::RGBAImage lastFramebufferPicture(const VNCView& view) {
  // Without a content view or a picture the result is an empty image, which saveSnapshot() takes
  // as nothing to save.
  auto* content = view.getContentView();
  const auto* picture = content ? content->videoImageView().picture().get() : nullptr;
  return picture ? picture->toRGBA() : platform::RGBAImage{};
}

void logFirstPictureShown() { std::cerr << "session: first picture shown" << std::endl; }
void logResuming() { std::cerr << "session: server silent, reopening the connection" << std::endl; }
void logResumed() { std::cerr << "session: connection reopened" << std::endl; }

}  // namespace

TabSessionSwitch::TabSessionSwitch(BrowserControllers& browser, std::optional<std::filesystem::path> snapshot)
    : browser_(browser), snapshot_(std::move(snapshot)) {}

TabSessionSwitch::~TabSessionSwitch() {
  // Covers an owner that never called finish(); its answer is lost here.
  if (!finished_) finish();
}

void TabSessionSwitch::startFlashSession() {
  auto tab = browser_.model().tabs().active();
  if (!tab) {
    platform::logWarning("no remote session: no tab is active");
    return;
  }
  auto* handover = sessionHandover();
  if (!handover) return;
  handover->startFlashSession();
  auto* session = handover->session();
  // With no session to listen to, sessionRan_ stays as it was, so this failed start alone does not
  // make finish() miss a snapshot.
  if (!session) return;
  // The program hears the session first and hands every report on to the session hand-over.
  session->setDelegate(this);
  sessionRan_ = true;
  // The view's type tells the engine: only the framebuffer engine's view is a VNCView.
  bool framebuffer = dynamic_cast<VNCView*>(handover->theView().get()) != nullptr;
  // Written once the caller has given the tab the address the session opens.
  platform::RunLoop::main().performOnMainThread([tab, framebuffer] {
    // The lambda holds the tab itself, so the tab lives until this runs, and its address is read
    // only then.
    std::cerr << "session: opening " << tab->weburl() << (framebuffer ? " (framebuffer engine)" : "") << std::endl;
  });
}

void TabSessionSwitch::terminateFlash() {
  auto* handover = sessionHandover();
  // The application delegate's timer and background expiry can both call this, so finding no
  // session view is an ordinary case.
  if (handover && handover->theView()) handover->stopFlashSessionImmediately();
}

void TabSessionSwitch::enterBackground() {
  auto* handover = sessionHandover();
  if (auto* session = handover ? handover->session() : nullptr) session->enterBackground();
}

bool TabSessionSwitch::finish() {
  // Set before the work, so that the destructor does not run it a second time.
  finished_ = true;
  auto* handover = sessionHandover();
  // A weak hold, taken before the session is stopped: a shared one would itself keep the view
  // alive and set off the warning below. With no hand-over it is empty and counts as expired.
  std::weak_ptr<platform::View> released = handover ? handover->theView() : nullptr;
  terminateFlash();
  // An ended session view keeps itself until the event that ended it has been handled: that
  // work is still queued on the run loop, which has stopped by now.
  platform::RunLoop::main().poll();
  if (!released.expired()) platform::logWarning("the session view outlived the browser's hold on it");
  // Read last, since the end report that sets snapshotSaved_ may arrive during the steps above. No
  // path given, or a path but no session run, answers true; a path and a session that saved
  // nothing answers false.
  return !snapshot_ || !sessionRan_ || snapshotSaved_;
}

void TabSessionSwitch::commandReceivedFromServer(RemoteConnection&, const ServerCommand& command) {
  std::cerr << "session: command " << command.line << std::endl;
}

void TabSessionSwitch::connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) {
  std::cerr << "session: ended: " << reason << std::endl;
  // The picture is taken before the hand-over hears of the end, so it does not depend on what the
  // hand-over then does with the view.
  if (snapshot_) saveSnapshot(sender.lastPicture());
  if (auto* handover = sessionHandover()) handover->connectionHasTerminatedWithReason(sender, reason);
}

void TabSessionSwitch::sessionStarted(RemoteConnection& sender) {
  logStart(sender);
  if (auto* handover = sessionHandover()) handover->sessionStarted(sender);
}

void TabSessionSwitch::sessionStarted(VNCView& view) {
  logStart(view);
  if (auto* handover = sessionHandover()) handover->sessionStarted(view);
}

void TabSessionSwitch::logStart(const platform::View& view) {
  // The server starts drawing again and again in one session: its start is told once.
  if (&view == startLogged_) return;
  // The pointer is only compared, never followed, so it needs no hold on the view. Both engines'
  // views are compared as platform::View: two starts from one view give one line, and a start from
  // a view at another address gives a second.
  startLogged_ = &view;
  std::cerr << "session: started" << std::endl;
}

// The first picture is only logged; the hand-over is not told of it.
void TabSessionSwitch::firstPictureShown(RemoteConnection&) { logFirstPictureShown(); }

void TabSessionSwitch::firstPictureShown(VNCView&) { logFirstPictureShown(); }

void TabSessionSwitch::sessionResuming(RemoteConnection& sender) {
  logResuming();
  if (auto* handover = sessionHandover()) handover->sessionResuming(sender);
}

void TabSessionSwitch::sessionResumed(RemoteConnection& sender) {
  logResumed();
  if (auto* handover = sessionHandover()) handover->sessionResumed(sender);
}

void TabSessionSwitch::sessionResuming(VNCView& view) {
  logResuming();
  if (auto* handover = sessionHandover()) handover->sessionResuming(view);
}

void TabSessionSwitch::sessionResumed(VNCView& view) {
  logResumed();
  if (auto* handover = sessionHandover()) handover->sessionResumed(view);
}

void TabSessionSwitch::sessionEnded(VNCView& view) {
  // An end without a reason still gets its line, with nothing after the colon.
  std::cerr << "session: ended: " << view.endReason().value_or("") << std::endl;
  if (snapshot_) saveSnapshot(lastFramebufferPicture(view));
  if (auto* handover = sessionHandover()) handover->sessionEnded(view);
}

void TabSessionSwitch::serverCommandReceived(VNCView&, const ServerCommand& command) {
  std::cerr << "session: command " << command.line << std::endl;
}

std::weak_ptr<UpdateMovieImageProtocol> TabSessionSwitch::movieImageReceiver() {
  auto* handover = sessionHandover();
  return handover ? handover->movieImageReceiver() : std::weak_ptr<UpdateMovieImageProtocol>();
}

// Looked up at each use instead of being kept, so no stored pointer can outlast the browser's
// screen. Callers must test for null.
RemoteSessionHandover* TabSessionSwitch::sessionHandover() {
  auto* onViews = browser_.onViews();
  return onViews ? onViews->sessionHandover.get() : nullptr;
}

// Callers check that snapshot_ holds a path, because it is dereferenced here unchecked.
void TabSessionSwitch::saveSnapshot(const platform::RGBAImage& picture) {
  if (picture.pixels.empty()) {
    std::cerr << "session: no picture to save in " << snapshot_->string() << std::endl;
    return;
  }
  std::string error;
  auto target = outputFileTarget(*snapshot_, "snapshot", error);
  // Without a target nothing is written and the flag becomes false; the reason is then in `error`.
  // A failed write also leaves it false, but gets the general message below.
  snapshotSaved_ = target && writeJpegFile(picture, *target);
  if (!target) {
    std::cerr << "session: " << error << std::endl;
  } else {
    std::cerr << "session: " << (snapshotSaved_ ? "last picture saved in " : "could not save the picture in ")
              << snapshot_->string() << std::endl;
  }
}

}  // namespace tandor
