#include "platform/ui/DisplayThreads.h"

#include <condition_variable>
#include <mutex>

namespace platform::displayThreads {
namespace {
std::mutex mutex;
std::condition_variable noneLeft;
int count = 0;  // guarded by mutex
}  // namespace

void started() {
  std::lock_guard lock(mutex);
  ++count;
}

void ended() {
  std::lock_guard lock(mutex);
  if (--count == 0) noneLeft.notify_all();
}

bool underWay() {
  std::lock_guard lock(mutex);
  return count > 0;
}

void waitUntilNoneUnderWay() {
  std::unique_lock lock(mutex);
  noneLeft.wait(lock, [] { return count == 0; });
}

}  // namespace platform::displayThreads
