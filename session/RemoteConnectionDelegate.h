#pragma once
// What the owner of a session view (the browser screen) hears from it. The required call carries
// the one end of the session with its reason; the optional ones have empty defaults. The owner
// hears of every server command the session does not handle itself before the session view acts
// on it (the browser's view acts on it alone: the owner need not answer). The framebuffer engine's view
// reports its drawing start and its end through the VNCViewDelegate face, so one owner serves
// both engines.
#include <string>

#include "session/VNCViewDelegate.h"

namespace tandor {

class RemoteConnection;
struct ServerCommand;

class RemoteConnectionDelegate : public VNCViewDelegate {
 public:
  using VNCViewDelegate::firstPictureShown;
  using VNCViewDelegate::sessionResumed;
  using VNCViewDelegate::sessionResuming;
  using VNCViewDelegate::sessionStarted;

  virtual ~RemoteConnectionDelegate() = default;
  virtual void commandReceivedFromServer(RemoteConnection& /*sender*/, const ServerCommand& /*command*/) {}
  virtual void connectionHasTerminatedWithReason(RemoteConnection& sender, const std::string& reason) = 0;
  // The server draws for this session: once at the end of every drawing-start packet.
  virtual void sessionStarted(RemoteConnection& /*sender*/) {}
  // The session's first picture has been drawn in its stream view: once per session.
  virtual void firstPictureShown(RemoteConnection& /*sender*/) {}
  // The server went quiet and the session reopens its connection; the new one has opened.
  virtual void sessionResuming(RemoteConnection& /*sender*/) {}
  virtual void sessionResumed(RemoteConnection& /*sender*/) {}
};

}  // namespace tandor
