#pragma once
// What the owner of the framebuffer engine's session view hears from it: the server's drawing
// start and the session's end (without its reason), and where the video decoder's pictures go.
#include <memory>

namespace tandor {

class UpdateMovieImageProtocol;
class VNCView;

class VNCViewDelegate {
 public:
  virtual ~VNCViewDelegate() = default;
  virtual void sessionStarted(VNCView& view) { (void)view; }
  virtual void sessionEnded(VNCView& view) { (void)view; }
  // Where the video decoder's pictures go; the browser screen hands them back to the view.
  virtual std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() { return {}; }
};

}  // namespace tandor
