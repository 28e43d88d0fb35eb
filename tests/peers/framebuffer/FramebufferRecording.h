#pragma once
// A recorded framebuffer stream of the fixture server, as the framebuffer engine receives it
// on channel 1: 8 bytes standing for the server's init message, then every byte the server
// sent after its own. The recording holds a few updates, each made by one change to the
// fixture's picture (a first full picture, CopyRect moves, repaints), and the fixture's
// picture after each.
#include <cstdint>
#include <vector>

#include "tests/peers/framebuffer/RfbFixtureClient.h"
#include "tests/peers/framebuffer/RfbFixtureServer.h"

namespace peers {

struct FramebufferRecording {
  std::vector<std::uint8_t> stream;
  // The stream offset after each update.
  std::vector<std::size_t> updateEnds;
  // The fixture's picture (rows of red, green, blue) after each update.
  std::vector<std::vector<std::uint8_t>> pictures;
  int width = 0;
  int height = 0;

  // The 8 bytes that stand for the server's init message on channel 1.
  static std::vector<std::uint8_t> serverInitStandIn() { return {'T', 'A', 'N', 'D', 'O', 'R', 'F', 'B'}; }

  // Throws std::runtime_error when the fixture does not answer in time.
  static FramebufferRecording record(RfbFixtureServer& server, const RfbEncodingOptions& options);
};

}  // namespace peers
