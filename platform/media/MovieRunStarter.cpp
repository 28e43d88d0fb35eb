#include "platform/media/MovieRunStarter.h"

#include "platform/foundation/SerialQueue.h"

namespace platform {

void MovieRunStarter::start(std::shared_ptr<MoviePlaybackRun> run) {
  // Made at the first hand-over, once for the program.
  static SerialQueue starter;
  // A run ended meanwhile may have no other owner left: it barely began, and ends with the job.
  starter.async([run = std::move(run)] { run->start(); });
}

}  // namespace platform
