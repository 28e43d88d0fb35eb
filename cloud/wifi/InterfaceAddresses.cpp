#include "cloud/wifi/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace tandor::wifi {

std::vector<InterfaceAddress> readInterfaceAddresses() {
  std::vector<InterfaceAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    auto* address = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    found.push_back({it->ifa_name, text, (it->ifa_flags & IFF_UP) != 0, (it->ifa_flags & IFF_LOOPBACK) != 0});
  }
  ::freeifaddrs(list);
  return found;
}

std::optional<std::string> transferAddress(const std::vector<InterfaceAddress>& interfaces) {
  for (const char* preferred : {"en0", "en1"}) {
    for (const auto& i : interfaces) {
      if (i.name == preferred) return i.address;
    }
  }
  for (const auto& i : interfaces) {
    if (i.up && !i.loopback) return i.address;
  }
  return std::nullopt;
}

}  // namespace tandor::wifi
