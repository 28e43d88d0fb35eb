#include "session/wire/ServerSilenceWatch.h"

#include <utility>

namespace tandor {

void ServerSilenceWatch::start(std::function<void()> onSilence) {
  onSilence_ = std::move(onSilence);
  lookedAgainForUnread_ = false;
  heard();
  lookAgainIn(seconds_);
}

void ServerSilenceWatch::lookAgainIn(double seconds) {
  due_ = platform::Clock::now() + platform::seconds(seconds);
  timer_.start(seconds, false, [this] { check(); });
}

void ServerSilenceWatch::stop() {
  timer_.stop();
  onSilence_ = nullptr;
}

// The timer is moved only when it fires, not at every arrival: it then waits out what is left
// of the time since the last arrival.
void ServerSilenceWatch::check() {
  const platform::TimePoint now = platform::Clock::now();
  const double quiet = platform::toSeconds(now - lastHeard_);
  if (quiet < seconds_) {
    lookedAgainForUnread_ = false;
    lookAgainIn(seconds_ - quiet);
    return;
  }
  if (platform::toSeconds(now - due_) > kHeldUpSeconds && !lookedAgainForUnread_) {
    lookedAgainForUnread_ = true;
    lookAgainIn(kUnreadSeconds);
    return;
  }
  auto onSilence = std::exchange(onSilence_, nullptr);
  if (onSilence) onSilence();
}

}  // namespace tandor
