#pragma once
// The program's side of the browser's remote sessions: the application's life cycle starts,
// ends and backgrounds them through the browser's session hand-over (which holds the one session
// view), and the program listens in on each session it started, writing its start, its
// first picture shown, the server's commands and its end to standard error and, when asked, its
// last picture as a JPEG file at its end.
#include <filesystem>
#include <optional>

#include "app/root/RemoteSessionSwitch.h"
#include "browser/control/BrowserControllers.h"
#include "platform/ui/RGBAImage.h"
#include "session/RemoteConnectionDelegate.h"

namespace tandor {

class TabSessionSwitch : public RemoteSessionSwitch, public RemoteConnectionDelegate {
 public:
  // `snapshot`: where each session's last picture is written when it ends, if anywhere.
  TabSessionSwitch(BrowserControllers& browser, std::optional<std::filesystem::path> snapshot);
  ~TabSessionSwitch() override;

  void startFlashSession() override;
  void terminateFlash() override;
  void enterBackground() override;

  // Ends the running session (its threads joined on return). Answers false when a snapshot was
  // asked for and a session ran without leaving one. Once is enough: going, a switch that has
  // finished runs nothing more (the program's last line is written by then).
  bool finish();

  // The session's reports, passed on to the browser's session hand-over (a server command is only
  // logged: the session view acts on it itself).
  void commandReceivedFromServer(RemoteConnection& sender, const ServerCommand& command) override;
  void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) override;
  void sessionStarted(RemoteConnection& sender) override;
  void firstPictureShown(RemoteConnection& sender) override;
  void sessionResuming(RemoteConnection& sender) override;
  void sessionResumed(RemoteConnection& sender) override;
  // The framebuffer engine's reports.
  void sessionStarted(VNCView& view) override;
  void sessionEnded(VNCView& view) override;
  void firstPictureShown(VNCView& view) override;
  void sessionResuming(VNCView& view) override;
  void sessionResumed(VNCView& view) override;
  void serverCommandReceived(VNCView& view, const ServerCommand& command) override;
  std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() override;

 private:
  // The browser's session hand-over, or nullptr once its screen went: a report that comes
  // later finds nothing to act on.
  RemoteSessionHandover* sessionHandover();
  void saveSnapshot(const platform::RGBAImage& picture);
  // Logs "session: started" at the first drawing start of `view`.
  void logStart(const platform::View& view);

  BrowserControllers& browser_;
  std::optional<std::filesystem::path> snapshot_;
  bool sessionRan_ = false;
  // The session view whose start was logged last.
  const platform::View* startLogged_ = nullptr;
  bool snapshotSaved_ = false;
  bool finished_ = false;
};

}  // namespace tandor
