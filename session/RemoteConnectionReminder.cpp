// The session view's inactivity reminder: shown while the session's closing countdown runs,
// with the gestures off and a beep, and faded out when the user's activity stops the countdown.
#include "platform/audio/SystemSound.h"
#include "platform/foundation/AppFolders.h"
#include "platform/ui/GestureRecognizer.h"
#include "session/RemoteConnection.h"

namespace tandor {

void RemoteConnection::sessionReminderCancelled() {
  reminderView_->setHidden(false);
  reminderView_->setAlpha(0.7);
  setGestureRecognizersEnabled(true);
  std::weak_ptr<View> reminder = reminderView_;
  std::weak_ptr<View> weakSelf = weak_from_this();
  View::animate(
      1.0,
      [reminder] {
        if (auto view = reminder.lock()) view->setAlpha(0);
      },
      [this, reminder, weakSelf](bool) {
        auto self = weakSelf.lock();
        auto view = reminder.lock();
        // A reminder shown again during the fade stays.
        if (self && view && !session_->hasCountDownTimer()) view->setHidden(true);
      });
}

void RemoteConnection::sessionReminderStarted() {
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
  platform::SystemSound::play(sound, [sound] { platform::SystemSound::dispose(sound); });
}

void RemoteConnection::setGestureRecognizersEnabled(bool enabled) {
  // In multi-touch mode the recognizers stay off: raw touches are streamed instead.
  bool on = enabled && mouseMode() != kMouseModeMultiTouch;
  for (const auto& recognizer : gestureRecognizers()) recognizer->setEnabled(on);
}

void RemoteConnection::sessionEndedForInactivity() {
  if (!reminderView_) return;
  reminderView_->removeFromSuperview();
  reminderView_.reset();
}

}  // namespace tandor
