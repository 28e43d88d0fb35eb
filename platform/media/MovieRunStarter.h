#pragma once
// Starts the threads of the platform player's runs on a thread of its own, one run after the
// other in the order handed over: making a thread can hold its maker for milliseconds on a busy
// machine, longer than a seek or a resume may hold the main thread. A run halted before its turn
// is not started. Any thread.
#include <memory>

#include "platform/media/MoviePlaybackRun.h"

namespace platform {

class MovieRunStarter {
 public:
  static void start(std::shared_ptr<MoviePlaybackRun> run);
};

}  // namespace platform
