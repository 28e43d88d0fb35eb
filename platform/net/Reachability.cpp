/*
 * Answers from a fixed status if one is set, and otherwise reads the interface states under
 * /sys/class/net afresh on each call.
 */
#include "platform/net/Reachability.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>

namespace platform {
namespace {
std::mutex reachabilityMutex;
std::optional<NetworkStatus> overrideStatus;

bool anInterfaceIsUp() {
  std::error_code ec;
  // With the error code, a directory that cannot be opened gives an empty loop, hence "not
  // reachable", instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator("/sys/class/net", ec)) {
    if (entry.path().filename() == "lo") continue;
    std::ifstream state(entry.path() / "operstate");
    std::string s;
    state >> s;
    // Drivers that report no operational state show "unknown", so it counts as up.
    if (s == "up" || s == "unknown") return true;
  }
  return false;
}
}  // namespace

NetworkStatus Reachability::currentStatus() {
  {
    // The lock covers only the override and is released before the files are read.
    std::lock_guard lock(reachabilityMutex);
    if (overrideStatus) return *overrideStatus;
  }
  return anInterfaceIsUp() ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

void Reachability::setOverride(std::optional<NetworkStatus> status) {
  std::lock_guard lock(reachabilityMutex);
  overrideStatus = status;
}

}  // namespace platform
