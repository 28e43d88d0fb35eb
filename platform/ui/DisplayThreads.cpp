#include "platform/ui/DisplayThreads.h"

#include <SDL2/SDL_thread.h>

#include <mutex>
#include <utility>
#include <vector>

namespace platform::displayThreads {
namespace {
std::mutex mutex;
int count = 0;  // guarded by mutex
// Never destroyed, so that nothing left here is closed as the process exits.
auto* const left = new std::vector<std::shared_ptr<void>>;  // guarded by mutex
}  // namespace

void started() {
  std::lock_guard lock(mutex);
  ++count;
}

void ended() {
  SDL_TLSCleanup();
  std::lock_guard lock(mutex);
  --count;
}

bool underWay() {
  std::lock_guard lock(mutex);
  return count > 0;
}

void leaveToTheProcessEnd(std::shared_ptr<void> object) {
  std::lock_guard lock(mutex);
  left->push_back(std::move(object));
}

}  // namespace platform::displayThreads
