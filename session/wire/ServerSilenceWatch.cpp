#include "session/wire/ServerSilenceWatch.h"

#include <utility>

namespace tandor {

void ServerSilenceWatch::start(std::function<void()> onSilence) {
  onSilence_ = std::move(onSilence);
  heard();
  timer_.start(seconds_, false, [this] { check(); });
}

void ServerSilenceWatch::stop() {
  timer_.stop();
  onSilence_ = nullptr;
}

// The timer is moved only when it fires, not at every arrival: it then waits out what is left
// of the time since the last arrival.
void ServerSilenceWatch::check() {
  const double quiet = platform::toSeconds(platform::Clock::now() - lastHeard_);
  if (quiet < seconds_) {
    timer_.start(seconds_ - quiet, false, [this] { check(); });
    return;
  }
  auto onSilence = std::exchange(onSilence_, nullptr);
  if (onSilence) onSilence();
}

}  // namespace tandor
