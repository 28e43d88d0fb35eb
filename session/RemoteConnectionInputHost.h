#pragma once
// What the session view's input parts (keys, touches, local zoom, game controls) need: the
// session's write buffer, commands, decoder, player and timers, and the view's stream view and
// keyboard view.
#include "platform/ui/Application.h"
#include "session/RemoteConnection.h"
#include "session/input/SessionInputHost.h"

namespace tandor {

// What the input parts need of this view.
class RemoteConnection::InputHost : public SessionInputHost {
 public:
  explicit InputHost(RemoteConnection& view) : view_(view) {}

  void writeBytes(const platform::Data& bytes) override { session().writeBytes(bytes); }
  void pushBytes(const platform::Data& bytes) override { session().pushBytes(bytes); }
  void writeData() override { session().write(); }
  void sendCommand(const std::string& command) override { session().sendCommand(command); }
  void handlePingTimer() override { session().handlePingTimer(); }
  void hasInteraction() override { session().hasInteraction(); }
  double frameRate() const override {
    const auto& decoder = view_.session().movieDecoder();
    return decoder ? decoder->frameRate() : 0;
  }
  void resetInterationTimer() override { view_.resetInterationTimer(); }
  bool countDownRunning() const override { return view_.session().hasCountDownTimer(); }
  double scaleFactor() const override { return view_.scaleFactor_; }
  // The stream view as it is: none in the background or before the first picture.
  platform::View* getGLView() override {
    if (platform::Application::shared().applicationState() != platform::ApplicationState::Active) return nullptr;
    return view_.streamView_.get();
  }
  void fixScrollIfNeeded() override { view_.fixScrollIfNeeded(); }
  bool keyboardIsFirstResponder() const override { return view_.qmKeyboard_->isFirstResponder(); }
  void keyboardBecomeFirstResponder() override { view_.qmKeyboard_->becomeFirstResponder(); }
  void keyboardResignFirstResponder() override { view_.qmKeyboard_->resignFirstResponder(); }
  platform::Rect keyboardBounds() const override { return view_.qmKeyboard_->keyboardBounds(); }

 private:
  RemoteSession& session() { return view_.session(); }
  RemoteConnection& view_;
};

}  // namespace tandor
