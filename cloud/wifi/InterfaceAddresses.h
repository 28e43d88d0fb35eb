#pragma once
// The machine's IPv4 interface addresses, and the one a computer on the network should type.
#include <optional>
#include <string>
#include <vector>

namespace tandor::wifi {

struct InterfaceAddress {
  std::string name;
  std::string address;  // dotted IPv4
  bool up = false;
  bool loopback = false;
};

// Every interface with an IPv4 address, in the system's order; empty when they cannot be read.
std::vector<InterfaceAddress> readInterfaceAddresses();
// The address of "en0", else of "en1", else of the first up interface that is not loopback.
std::optional<std::string> transferAddress(const std::vector<InterfaceAddress>& interfaces);

}  // namespace tandor::wifi
