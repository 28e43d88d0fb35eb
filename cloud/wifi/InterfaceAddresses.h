#pragma once
// The machine's IPv4 interface addresses, and the one a computer on the network should type.
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace tandor::wifi {

struct InterfaceAddress {
  std::string name;
  std::string address;  // dotted IPv4
  bool up = false;
  bool loopback = false;
  bool defaultRoute = false;  // the default route leaves through it
};

// Every interface with an IPv4 address, in the system's order, those of the default route marked;
// empty when they cannot be read.
std::vector<InterfaceAddress> readInterfaceAddresses();
// The interface of the default route (of the lowest metric) in a table laid out as
// /proc/net/route; nullopt without one.
std::optional<std::string> defaultRouteInterface(std::istream& routeTable);
// The address of "en0", else of "en1", else of the up interface of the default route (not a
// container bridge or a tunnel that merely comes first), else of the first up interface that is
// not loopback.
std::optional<std::string> transferAddress(const std::vector<InterfaceAddress>& interfaces);

}  // namespace tandor::wifi
