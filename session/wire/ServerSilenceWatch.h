#pragma once
// Notices a rendering server that has gone quiet: a connection whose path stops carrying bytes
// but stays open reports no error and no end, and the client's own pings keep its socket busy,
// so only the absence of what arrives tells. Started once the server draws and told of every
// arrival, it calls back once when nothing has arrived for its time. Main thread only.
#include <functional>

#include "platform/foundation/Clock.h"
#include "platform/foundation/TimerHandle.h"

namespace tandor {

class ServerSilenceWatch {
 public:
  // How long a drawing server may stay silent: it draws at several pictures a second and the
  // session's pings draw no answer of their own, so ten seconds without a byte is a dead path.
  static constexpr double kSilenceSeconds = 10.0;
  // A look at the silence this much later than due tells of a main thread held up (a machine too
  // busy), not of the server: what arrived meanwhile is still unread in the socket. The verdict
  // then waits kUnreadSeconds, so that the run loop reads it first.
  static constexpr double kHeldUpSeconds = 1.0;
  static constexpr double kUnreadSeconds = 0.25;

  explicit ServerSilenceWatch(double seconds = kSilenceSeconds) : seconds_(seconds) {}

  // Counts from now; `onSilence` runs once, from the run loop, when nothing arrives in time.
  void start(std::function<void()> onSilence);
  // Bytes have arrived: the count starts again. Cheap enough for every read.
  void heard() { lastHeard_ = platform::Clock::now(); }
  void stop();
  bool isWatching() const { return timer_.isActive(); }

 private:
  void check();
  void lookAgainIn(double seconds);

  double seconds_;
  platform::TimePoint lastHeard_{};
  platform::TimePoint due_{};
  bool lookedAgainForUnread_ = false;
  std::function<void()> onSilence_;
  platform::TimerHandle timer_;
};

}  // namespace tandor
