#pragma once
// What the newer engine's session asks of the view that shows it: the session speaks the
// protocol and keeps the connection, its timers, the relays and the uploads; everything the
// user sees or touches (the picture, the keyboard, the reminder, alerts and the message view)
// is the view's, and the session reaches it only through these calls. Every call has an empty
// default, so that a test can drive a session with no view at all.
#include <memory>
#include <string>

#include "session/playback/MovieDecoder3.h"
#include "session/wire/ServerCommand.h"

namespace tandor {

class RemoteSessionListener {
 public:
  virtual ~RemoteSessionListener() = default;

  // Held while the session handles an event or a timer: the view's owner may let go of the view
  // (and so of the session) from inside a call below.
  virtual std::shared_ptr<void> keepAliveWhileHandling() { return nullptr; }
  // Where the video decoder hands its pictures.
  virtual std::weak_ptr<MovieDecoder3Delegate> pictureDisplay() { return {}; }

  // A drawing-start packet ended.
  virtual void sessionDrawStarted() {}
  // A server command that the session does not handle itself, as the session parsed it.
  virtual void sessionCommandReceived(const ServerCommand& /*command*/) {}
  // The server's "sk", "hk" and "mg".
  virtual void sessionShowKeyboard() {}
  virtual void sessionHideKeyboard() {}
  virtual void sessionServerMessage(const std::string& /*text*/) {}
  // A progress or waiting message for the user, and its end.
  virtual void sessionShowsMessage(const std::string& /*text*/) {}
  virtual void sessionHidesMessage() {}
  // The inactivity countdown started, or the user's activity stopped it.
  virtual void sessionReminderStarted() {}
  virtual void sessionReminderCancelled() {}
  // The server went quiet and the connection is being reopened (its picture and decoder are
  // gone), and the new connection has opened.
  virtual void sessionResuming() {}
  virtual void sessionResumed() {}
  // The image upload ended: the server pastes the image where the caret is on Ctrl+V.
  virtual void sessionImageUploaded() {}
  // The session is ending: the view stops its input, which may still send its last messages.
  virtual void sessionEnding() {}
  // The session has ended with this reason (once).
  virtual void sessionEnded(const std::string& /*reason*/) {}
  // The session ended because the user was inactive past the countdown.
  virtual void sessionEndedForInactivity() {}
};

}  // namespace tandor
