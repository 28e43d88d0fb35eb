// The session's timers: the ping, the wait for the first byte and the inactivity limit with its
// closing countdown. The view shows the reminder while the countdown runs.
#include "session/RemoteSession.h"
#include "session/wire/ClientMessage.h"

namespace tandor {

void RemoteSession::handlePingTimer() { writeData(ClientMessage::ping()); }

void RemoteSession::connectionTimeout() {
  connectionTimer_.stop();
  bInConnection_ = false;
  listener_.sessionHidesMessage();
  terminateConnection(EndReason::kNoByteAfterRetries);
}

void RemoteSession::resetInterationTimer() {
  // An ended session keeps no timers.
  if (isTerminating()) return;
  startTimer(interationTimer_, inactiveTimeout_, false, &RemoteSession::startReminder);
  if (!countDownTimer_.isActive()) return;
  countDownTimer_.stop();
  listener_.sessionReminderCancelled();
}

void RemoteSession::startReminder() {
  if (isTerminating()) return;
  interationTimer_.stop();
  startTimer(countDownTimer_, kCountDownSeconds, false, &RemoteSession::inactivityTimeout);
  listener_.sessionReminderStarted();
}

void RemoteSession::inactivityTimeout() {
  countDownTimer_.stop();
  interationTimer_.stop();
  terminateConnection(EndReason::kInactivityTimeout);
  listener_.sessionEndedForInactivity();
}

}  // namespace tandor
