#pragma once
// What the session's input handlers need of the session view that owns them: its write buffer
// and text commands, the decoder's and audio player's interaction hints, the inactivity timer,
// the stream view and the keyboard view. The session view implements it; tests record through it.
#include <string>

#include "platform/foundation/Value.h"
#include "platform/ui/Geometry.h"

namespace platform {
class View;
}

namespace tandor {

class SessionInputHost {
 public:
  virtual ~SessionInputHost() = default;

  // Appends a message to the write buffer and writes it out at once.
  virtual void writeBytes(const platform::Data& bytes) = 0;
  // Appends a message without writing it out.
  virtual void pushBytes(const platform::Data& bytes) = 0;
  // Writes out what the buffer holds.
  virtual void writeData() = 0;
  // A text command to the server (dropped before the output stream exists).
  virtual void sendCommand(const std::string& command) = 0;
  // A ping message.
  virtual void handlePingTimer() = 0;

  // Tells the video decoder and the audio player, when they exist, that the user interacts.
  virtual void hasInteraction() = 0;
  // The decoder's frames per second; 0 when unknown or without a decoder.
  virtual double frameRate() const = 0;
  // Restarts the inactivity timer; whether its closing countdown runs.
  virtual void resetInterationTimer() = 0;
  virtual bool countDownRunning() const = 0;

  // View points to server pixels: 1.5 on screens whose scale exceeds 2, else 2.0.
  virtual double scaleFactor() const = 0;
  // The stream view that local zoom and pan transform, or nullptr (background, no picture yet).
  virtual platform::View* getGLView() = 0;
  // Re-applies the local pan limits after the keyboard or the view changed.
  virtual void fixScrollIfNeeded() = 0;

  // The hidden keyboard view: whether it is first responder, and raising or lowering it.
  virtual bool keyboardIsFirstResponder() const = 0;
  virtual void keyboardBecomeFirstResponder() = 0;
  virtual void keyboardResignFirstResponder() = 0;
  // The area covered by the key toolbar and the system keyboard, in the session view's
  // coordinates; the zero rectangle while the keyboard view is not first responder.
  virtual platform::Rect keyboardBounds() const = 0;
};

}  // namespace tandor
