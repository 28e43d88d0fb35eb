#pragma once
// The floods of hostile rendering servers that the program must survive and quit during: each
// one an opening and a unit repeated after it (see FloodServer), from a loopback address of its
// own so that several can run at once. Shared by the hostile server tests and the bench of the
// quit during each of them.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/peers/FloodServer.h"

namespace peers {

struct HostileFlood {
  const char* name;
  const char* address;
  std::function<FloodServer::Plan()> plan;
  bool olderEngine = false;      // the session runs on the older framebuffer engine
  const char* refusalLine = "";  // a line the program writes about what it refused
};

// Every flood, for either engine.
const std::vector<HostileFlood>& hostileFloods();

// `payload` on `channel` of the session's connection.
std::string sessionPacket(std::uint8_t channel, const std::string& payload);
// A server command.
std::string sessionCommand(const std::string& text);
// The bytes as video-channel packets of the largest size.
std::string videoPackets(const std::vector<std::uint8_t>& stream);
// `count` cookie commands of distinct cookies over many domains, each with a long value: enough
// of them fill the device's cookie store.
std::string cookieCommands(int count, int first = 0);

}  // namespace peers
