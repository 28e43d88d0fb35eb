// The session view's timers: the ping, the wait for the first byte, the inactivity limit with
// its reminder and countdown, and the connecting message.
#include "platform/audio/SystemSound.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Bundle.h"
#include "platform/ui/GestureRecognizer.h"
#include "session/wire/ClientMessage.h"
#include "session/RemoteConnection.h"

namespace tandor {

void RemoteConnection::handlePingTimer() { writeData(ClientMessage::ping()); }

// Runs when the wait for the first byte is over. The timer, the flag and the message are cleared
// before the session is ended, so no connecting state is left over when the end is handled.
void RemoteConnection::connectionTimeout() {
  connectionTimer_.stop();
  bInConnection_ = false;
  removeConnectingView();
  terminateConnection(EndReason::kNoByteAfterRetries);
}

void RemoteConnection::resetInterationTimer() {
  // An ended session keeps no timers.
  if (isTerminating()) return;
  // One shot: each call starts the full inactiveTimeout_ afresh, and startReminder runs only if no
  // further call comes within it. With no countdown running, that is all there is to do.
  startTimer(interationTimer_, inactiveTimeout_, false, &RemoteConnection::startReminder);
  if (!countDownTimer_.isActive()) return;
  countDownTimer_.stop();
  reminderView_->setHidden(false);
  reminderView_->setAlpha(0.7);
  setGestureRecognizersEnabled(true);
  std::weak_ptr<View> reminder = reminderView_;
  std::weak_ptr<View> weakSelf = weak_from_this();
  // The fade outlives this call, so it holds weak pointers: the completion uses this only after
  // weakSelf has been locked, and a reminder that has gone is skipped.
  View::animate(
      1.0, [reminder] { if (auto view = reminder.lock()) view->setAlpha(0); },
      [this, reminder, weakSelf](bool) {
        auto self = weakSelf.lock();
        auto view = reminder.lock();
        // A reminder shown again during the fade stays.
        if (self && view && !countDownTimer_.isActive()) view->setHidden(true);
      });
}

// Second stage of the inactivity limit: the first timer gives way to the countdown, which ends in
// inactivityTimeout unless resetInterationTimer stops it. The countdown starts before the reminder
// view is tested, so the limit holds without that view too.
void RemoteConnection::startReminder() {
  if (isTerminating()) return;
  interationTimer_.stop();
  startTimer(countDownTimer_, kCountDownSeconds, false, &RemoteConnection::inactivityTimeout);
  setGestureRecognizersEnabled(false);
  playReminderBeep();
  if (!reminderView_) return;
  reminderView_->setHidden(false);
  reminderView_->setAlpha(0);
  std::weak_ptr<View> reminder = reminderView_;
  View::animate(1.0, [reminder] {
    if (auto view = reminder.lock()) view->setAlpha(0.7);
  });
}

void RemoteConnection::playReminderBeep() {
  auto sound = platform::SystemSound::create(platform::AppFolders::resourcePath("beep-8", "wav"));
  if (sound == 0) return;
  // Playing goes on after this call returns, so the sound is disposed of in the completion
  // callback.
  platform::SystemSound::play(sound, [sound] { platform::SystemSound::dispose(sound); });
}

// Turning off takes effect in each mode; turning on gives way to multi-touch mode.
void RemoteConnection::setGestureRecognizersEnabled(bool enabled) {
  // In multi-touch mode the recognizers stay off: raw touches are streamed instead.
  bool on = enabled && mouseMode() != kMouseModeMultiTouch;
  for (const auto& recognizer : gestureRecognizers()) recognizer->setEnabled(on);
}

void RemoteConnection::inactivityTimeout() {
  countDownTimer_.stop();
  interationTimer_.stop();
  disconnectForInactivity();
}

void RemoteConnection::disconnectForInactivity() {
  terminateConnection(EndReason::kInactivityTimeout);
  if (reminderView_) {
    reminderView_->removeFromSuperview();
    reminderView_.reset();
  }
}

void RemoteConnection::addConnectingView() {
  platform::NotificationCenter::defaultCenter().post(
      "showMessageView", this,
      platform::Dictionary{{"message", platform::localized("Processing file for viewing & editing...")}});
}

void RemoteConnection::removeConnectingView() {
  platform::NotificationCenter::defaultCenter().post("hideMessageView", nullptr);
}

}  // namespace tandor
