#pragma once
// What the owner of the framebuffer engine's session view hears from it: the server's drawing
// start, its first picture shown, each server command (to log it), the session's end (once, without its reason: the
// view keeps it), and where the video decoder's pictures go. It sits beside the newer engine's
// RemoteConnectionDelegate, which extends it, so that one owner serves both engines' views.
#include <memory>
#include <string>

namespace tandor {

struct ServerCommand;
class UpdateMovieImageProtocol;
class VNCView;

class VNCViewDelegate {
 public:
  virtual ~VNCViewDelegate() = default;
  virtual void sessionStarted(VNCView& view) { (void)view; }
  virtual void sessionEnded(VNCView& view) { (void)view; }
  // The server went quiet and the view reopens the connection; the reopened one draws.
  virtual void sessionResuming(VNCView& view) { (void)view; }
  virtual void sessionResumed(VNCView& view) { (void)view; }
  // The session's first picture is on the screen: once per session.
  virtual void firstPictureShown(VNCView& view) { (void)view; }
  // Heard before the view acts on the command.
  virtual void serverCommandReceived(VNCView& view, const ServerCommand& command) {
    (void)view;
    (void)command;
  }
  // Where the video decoder's pictures go; the browser screen hands them back to the view.
  virtual std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() { return {}; }
};

}  // namespace tandor
