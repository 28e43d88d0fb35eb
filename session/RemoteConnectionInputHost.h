#pragma once
// What the session view's input parts (keys, touches, local zoom, game controls) need of the
// view: its write buffer and commands, its decoder and player, its timers, its stream view and
// its keyboard view.
#include "platform/ui/Application.h"
#include "session/RemoteConnection.h"
#include "session/input/SessionInputHost.h"

namespace tandor {

// What the input parts need of this view.
class RemoteConnection::InputHost : public SessionInputHost {
 public:
  explicit InputHost(RemoteConnection& view) : view_(view) {}

  void writeBytes(const platform::Data& bytes) override { view_.writeBytes(bytes); }
  void pushBytes(const platform::Data& bytes) override { view_.pushBytes(bytes); }
  void writeData() override { view_.transport_.write(); }
  void sendCommand(const std::string& command) override { view_.sendCommand(command); }
  void handlePingTimer() override { view_.handlePingTimer(); }
  void hasInteraction() override {
    if (view_.movieDecoder_) view_.movieDecoder_->hasInteraction();
    if (view_.soundPlayer_) view_.soundPlayer_->hasInteraction();
  }
  double frameRate() const override { return view_.movieDecoder_ ? view_.movieDecoder_->frameRate() : 0; }
  void resetInterationTimer() override { view_.resetInterationTimer(); }
  bool countDownRunning() const override { return view_.countDownTimer_.isActive(); }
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
  RemoteConnection& view_;
};

}  // namespace tandor
