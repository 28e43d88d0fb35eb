/*
 * Answers questions about the machine from process-wide values and from system calls. Idiom, model
 * and orientation sit in file-level variables behind one mutex, while the system version and
 * processor count are asked of the system at each call.
 */
#include "platform/ui/Device.h"

#include <sched.h>
#include <sys/utsname.h>

#include "platform/foundation/NotificationCenter.h"

#include <mutex>
#include <thread>

namespace platform {
namespace {
std::mutex deviceMutex;
UserInterfaceIdiom currentIdiom = UserInterfaceIdiom::Pad;
std::string currentModel;
DeviceOrientation currentOrientation = DeviceOrientation::Portrait;

std::string machineName() {
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.machine) : std::string("unknown");
}
}  // namespace

UserInterfaceIdiom Device::idiom() {
  std::lock_guard lock(deviceMutex);
  return currentIdiom;
}

void Device::setIdiom(UserInterfaceIdiom idiom) {
  std::lock_guard lock(deviceMutex);
  currentIdiom = idiom;
}

DeviceOrientation Device::orientation() {
  std::lock_guard lock(deviceMutex);
  return currentOrientation;
}

void Device::setOrientation(DeviceOrientation orientation) {
  {
    std::lock_guard lock(deviceMutex);
    if (currentOrientation == orientation) return;
    currentOrientation = orientation;
  }
  // Posted once the lock is released: an observer that calls orientation() would otherwise block
  // on the mutex this thread still holds.
  NotificationCenter::defaultCenter().post(UIDeviceOrientationDidChangeNotification);
}

std::string Device::model() {
  std::lock_guard lock(deviceMutex);
  // Empty means not set, so the machine's name is looked up on first need and kept; setModel with
  // an empty string brings the lookup back.
  if (currentModel.empty()) currentModel = machineName();
  return currentModel;
}

void Device::setModel(const std::string& model) {
  std::lock_guard lock(deviceMutex);
  currentModel = model;
}

std::string Device::systemVersion() {
  utsname u{};
  return ::uname(&u) == 0 ? std::string(u.release) : std::string();
}

// The processors this process may run on (its affinity mask: a process pinned to two cores counts
// two), not all those online; those online when the mask cannot be read.
int Device::processorCount() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    if (int n = CPU_COUNT(&allowed); n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  // hardware_concurrency may answer 0 when it cannot tell; the result is then 1, so callers can
  // divide by it.
  return n ? static_cast<int>(n) : 1;
}

}  // namespace platform
