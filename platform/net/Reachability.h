#pragma once
// Whether the internet is reachable and through what. On Linux an up wired or wireless
// interface (other than loopback) counts as Wi-Fi; nothing here is cellular unless a test says so.
#include <optional>

namespace platform {

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

class Reachability {
 public:
  static NetworkStatus currentStatus();
  // Tests fix the answer; nullopt returns to reading the interfaces.
  static void setOverride(std::optional<NetworkStatus> status);
};

}  // namespace platform
