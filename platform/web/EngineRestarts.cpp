#include "platform/web/EngineRestarts.h"

#include "platform/foundation/Log.h"

namespace platform {

void EngineRestarts::started(TimePoint now) {
  startedAt_ = now;
  down_ = false;
}

void EngineRestarts::failedToStart(TimePoint now) {
  down_ = true;
  quickFailure(now);
}

void EngineRestarts::ended(TimePoint now) {
  down_ = true;
  if (now - startedAt_ >= seconds(kSteadySeconds)) {
    quickFailures_ = 0;
    nextStart_ = now;
    return;
  }
  quickFailure(now);
}

void EngineRestarts::quickFailure(TimePoint now) {
  ++quickFailures_;
  if (gaveUp()) {
    logError("web engine: it failed " + std::to_string(quickFailures_) +
             " times in a row; web pages stay off until the program starts again");
    return;
  }
  if (quickFailures_ == 1) {
    nextStart_ = now;
    return;
  }
  double pause = kFirstPauseSeconds * static_cast<double>(1 << (quickFailures_ - 2));
  nextStart_ = now + seconds(pause);
  logWarning("web engine: next start in " + std::to_string(static_cast<int>(pause)) + " s at the earliest");
}

}  // namespace platform
