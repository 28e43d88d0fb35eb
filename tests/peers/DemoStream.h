#pragma once
// What the loopback rendering server streams to a device for a demonstration: a drawing start,
// the page-ready and page commands a browser session gets, then H.264 video (a colour that
// changes over time, crossed by a moving white bar) and an MP3 tone, interleaved and paced in
// real time. Optionally it also has the device relay one HTTP request to a TCP target.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/peers/ServerScript.h"

namespace peers {

struct DemoStreamOptions {
  double seconds = 30;
  int width = 320;
  int height = 240;
  int frameRate = 25;
  double toneFrequency = 440;
  // Relayed as connection 1: "GET /relay-check" to this address and port.
  std::optional<std::pair<std::string, int>> relayTarget;
};

ServerScript demoStream(const DemoStreamOptions& options = {});
// The opening of every session the peer serves: the drawing start and the page commands, and
// the relayed request when a target is given.
ServerScript sessionOpening(const std::optional<std::pair<std::string, int>>& relayTarget = std::nullopt);
// Appends a stream paced in real time: one piece of video (any length; cut into packets) per
// picture period, with the MP3 frames (of 1152 samples at 44.1 kHz) that fall within it.
void appendStream(ServerScript& script, const std::vector<std::string>& videoPieces,
                  const std::vector<std::string>& mp3Frames, double frameRate);
// The demonstration's video alone: the H.264 stream that demoStream sends.
std::vector<std::uint8_t> demoVideo(const DemoStreamOptions& options = {});

}  // namespace peers
