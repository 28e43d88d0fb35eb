/*
 * Builds scripts as a list of steps, each call adding one and returning the script for chaining;
 * packets are framed first and then stored as raw writes.
 */
#include "tests/peers/ServerScript.h"

namespace peers {

std::string interleavedPacket(std::uint8_t channel, const std::string& payload) {
  std::string body = payload.substr(0, 65535);
  std::string bytes;
  bytes.push_back(static_cast<char>(channel));
  // High byte first: a 300-byte payload gives 0x01 and 0x2C, as 300 is 256 + 44.
  bytes.push_back(static_cast<char>(body.size() >> 8));
  bytes.push_back(static_cast<char>(body.size() & 0xFF));
  return bytes + body;
}

ServerScript& ServerScript::packet(std::uint8_t channel, const std::string& payload, std::vector<std::size_t> splits) {
  return raw(interleavedPacket(channel, payload), std::move(splits));
}

ServerScript& ServerScript::raw(const std::string& bytes, std::vector<std::size_t> splits) {
  steps_.emplace_back(std::in_place_type<Write>, Write{bytes, std::move(splits)});
  return *this;
}

ServerScript& ServerScript::pause(double seconds) {
  steps_.emplace_back(std::in_place_type<Pause>, Pause{seconds});
  return *this;
}

ServerScript& ServerScript::close() {
  steps_.emplace_back(std::in_place_type<Close>);
  return *this;
}

}  // namespace peers
