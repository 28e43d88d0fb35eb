#pragma once
// When the web engine may be started again after it ended by itself or failed to start: at once
// after an engine that ran steadily for a while, and after the first quick failure (one that
// failed at its start or soon after); after a pause that doubles with every further quick
// failure in a row (1, 2, 4 s); and never again in this run after kMaxQuickFailures of them, so
// that a missing or broken engine costs a few tries instead of an endless loop of starts.
#include <string>

#include "platform/foundation/Clock.h"

namespace platform {

class EngineRestarts {
 public:
  static constexpr int kMaxQuickFailures = 5;
  static constexpr double kSteadySeconds = 30;
  static constexpr double kFirstPauseSeconds = 1;

  bool mayStart(TimePoint now) const { return !gaveUp() && now >= nextStart_; }
  // Down: the engine ended by itself or failed to start, and has not run since.
  bool isDown() const { return down_; }
  bool gaveUp() const { return quickFailures_ >= kMaxQuickFailures; }
  // The earliest time of the next start (meaningless once gaveUp()).
  TimePoint nextStart() const { return nextStart_; }

  void started(TimePoint now);
  void failedToStart(TimePoint now);
  void ended(TimePoint now);
  // Ended on purpose: no failure, and a later start may follow at once.
  void shutDown() { down_ = false; }

 private:
  void quickFailure(TimePoint now);

  int quickFailures_ = 0;
  bool down_ = false;
  TimePoint startedAt_{};
  TimePoint nextStart_{};
};

}  // namespace platform
