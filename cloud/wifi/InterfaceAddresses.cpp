/*
 * Lists the machine's IPv4 addresses and picks the one to show to the user.
 * readInterfaceAddresses() joins the system's interface list with the default route's interface,
 * and transferAddress() chooses from the result without asking the system again.
 */
#include "cloud/wifi/InterfaceAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace tandor::wifi {

std::optional<std::string> defaultRouteInterface(std::istream& routeTable) {
  constexpr unsigned kRouteUp = 0x1;
  std::string line;
  std::getline(routeTable, line);  // the column names
  std::optional<std::string> chosen;
  unsigned long bestMetric = std::numeric_limits<unsigned long>::max();
  while (std::getline(routeTable, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, mask;
    unsigned flags = 0, references = 0, use = 0;
    unsigned long metric = 0;
    // Flags are hexadecimal and the counters after them decimal. The base stays set on the stream,
    // hence the switch back. A row that does not parse is skipped.
    if (!(fields >> name >> destination >> gateway >> std::hex >> flags >> std::dec >> references >> use >> metric >>
          mask)) {
      continue;
    }
    // A default route has an all-zero destination and mask. Of two such rows with metrics 600 and
    // 100 the second wins; on equal metrics the earlier row stays.
    if (destination != "00000000" || mask != "00000000" || !(flags & kRouteUp) || metric >= bestMetric) continue;
    chosen = name;
    bestMetric = metric;
  }
  return chosen;
}

std::vector<InterfaceAddress> readInterfaceAddresses() {
  std::vector<InterfaceAddress> found;
  std::ifstream routes("/proc/net/route");
  auto routeInterface = defaultRouteInterface(routes);
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN] = {};
    auto* address = reinterpret_cast<sockaddr_in*>(it->ifa_addr);
    if (!::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text)) continue;
    // Name and address are copied into strings because the list is freed below. Without a default
    // route the optional is empty and compares unequal to every name, so no entry is marked.
    found.push_back({it->ifa_name, text, (it->ifa_flags & IFF_UP) != 0, (it->ifa_flags & IFF_LOOPBACK) != 0,
                     routeInterface == it->ifa_name});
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
    if (i.up && i.defaultRoute) return i.address;
  }
  for (const auto& i : interfaces) {
    if (i.up && !i.loopback) return i.address;
  }
  return std::nullopt;
}

}  // namespace tandor::wifi
