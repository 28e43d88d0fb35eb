#pragma once
// What the application's life cycle asks of the browser's remote sessions: switch the active tab
// to a session, end the running session (its tabs get local web views again), and tell the
// running session that the application went to the background.
namespace tandor {

class RemoteSessionSwitch {
 public:
  virtual ~RemoteSessionSwitch() = default;
  virtual void startFlashSession() = 0;
  // Nothing happens when no session runs.
  virtual void terminateFlash() = 0;
  virtual void enterBackground() = 0;
};

}  // namespace tandor
