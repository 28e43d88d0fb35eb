// The session's timers: the ping, the wait for the first byte, the inactivity limit with its
// closing countdown, and the watch on a drawing server that goes quiet with the one reopening
// it leads to. The view shows the reminder while the countdown runs.
#include "platform/foundation/Log.h"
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

void RemoteSession::serverWentSilent() {
  if (isTerminating()) return;
  // Bytes came after the last reopening (or there was none): this silence gets one reopening.
  if (connectTries_ == 0 && !bResuming_) {
    platform::logInfo("session server silent for " +
                      std::to_string(static_cast<int>(ServerSilenceWatch::kSilenceSeconds)) +
                      " s: reopening the connection");
    resumeConnection();
    return;
  }
  terminateConnection(EndReason::kConnectionLost);
}

void RemoteSession::resumeConnection() {
  if (isTerminating()) return;
  const bool reminding = countDownTimer_.isActive();
  stopSessionTimers();
  if (reminding) listener_.sessionReminderCancelled();
  transport_.close();
  host_.clear();
  stopDecoder();
  ++connectTries_;
  bResuming_ = true;
  listener_.sessionResuming();
  startTimer(resumeTimer_, kResumeDelaySeconds, false, &RemoteSession::restartConnection);
}

void RemoteSession::restartConnection() { start(profileData_); }

}  // namespace tandor
