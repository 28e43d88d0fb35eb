#pragma once
// What a scripted rendering server sends, step by step: packets (channel, payload, optionally
// written in pieces cut at given offsets), raw bytes, pauses and the close of the connection.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace peers {

// One interleaved packet: channel byte, BE16 payload length, payload. Payloads above 65535
// bytes cannot be framed and are cut to that length.
std::string interleavedPacket(std::uint8_t channel, const std::string& payload);

class ServerScript {
 public:
  struct Write {
    std::string bytes;
    std::vector<std::size_t> splits;  // offsets into `bytes` at which a new write begins
  };
  struct Pause {
    double seconds = 0;
  };
  struct Close {};
  using Step = std::variant<Write, Pause, Close>;

  ServerScript& packet(std::uint8_t channel, const std::string& payload, std::vector<std::size_t> splits = {});
  ServerScript& command(const std::string& text) { return packet(3, text); }
  ServerScript& raw(const std::string& bytes, std::vector<std::size_t> splits = {});
  ServerScript& pause(double seconds);
  ServerScript& close();

  const std::vector<Step>& steps() const { return steps_; }
  void append(const ServerScript& other) { steps_.insert(steps_.end(), other.steps_.begin(), other.steps_.end()); }

 private:
  std::vector<Step> steps_;
};

}  // namespace peers
