#pragma once
// What the framebuffer engine's connection asks of the session view that shows it, and of the
// delegate that hears the session's start, its server commands and its end.
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Geometry.h"
#include "session/framebuffer/UpdateMovieImageProtocol.h"

namespace tandor {

class RFBConnection;
struct ServerCommand;

class RFBViewProtocol : public UpdateMovieImageProtocol {
 public:
  virtual void setRemoteDisplaySize(double width, double height) = 0;
  virtual void displayFromBuffer(const platform::Rect& rect) = 0;
};

class RFBConnectionDelegate {
 public:
  virtual ~RFBConnectionDelegate() = default;
  virtual void startedDrawing(RFBConnection& connection) = 0;
  virtual void commandReceivedFromServer(RFBConnection& connection, const ServerCommand& command) {
    (void)connection;
    (void)command;
  }
  // A server that draws and streams has sent nothing for ServerSilenceWatch::kSilenceSeconds;
  // the connection is still open.
  virtual void serverWentSilent(RFBConnection& connection) = 0;
  // nullopt when the connection is released before the session ended.
  virtual void connectionHasTerminatedWithReason(RFBConnection& connection,
                                                 const std::optional<std::string>& reason) = 0;
  // Where the video decoder's pictures go (its own delegate: the browser screen).
  virtual std::weak_ptr<UpdateMovieImageProtocol> movieImageReceiver() { return {}; }
};

}  // namespace tandor
