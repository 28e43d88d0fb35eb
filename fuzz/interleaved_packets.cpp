// The interleaved packet reader. The input's first bytes choose where the stream is cut; the
// events the reader reports must be the same whatever the cuts.
#include <cstdlib>
#include <map>
#include <string>

#include "fuzz/FuzzInput.h"
#include "session/wire/InterleavedPacketReader.h"

namespace {
// Writes every event as text, so that two runs compare as strings. Audio, video and relay
// pieces may arrive split differently: their bytes are appended to one running record per kind
// (per connection for the relay).
struct RecordingHandler : tandor::InterleavedPacketHandler {
  std::string events, audio, video;
  std::map<std::uint32_t, std::string> relay;
  void drawStartReceived() override { events += "draw;"; }
  void audioReceived(std::span<const std::uint8_t> piece) override { audio.append(piece.begin(), piece.end()); }
  void commandReceived(const std::string& text) override { events += "cmd:" + text + ";"; }
  void videoReceived(std::span<const std::uint8_t> piece) override { video.append(piece.begin(), piece.end()); }
  void proxyDataReceived(std::uint32_t id, std::span<const std::uint8_t> piece) override {
    relay[id].append(piece.begin(), piece.end());
  }
  void dnsRequestReceived(std::uint32_t port, std::span<const std::uint8_t> datagram) override {
    events += "dns:" + std::to_string(port) + ":" + std::string(datagram.begin(), datagram.end()) + ";";
  }
};

struct Run {
  RecordingHandler handler;
  tandor::InterleavedPacketReader reader{handler};
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzInput input(data, size);
  auto cuts = input.bytes(16);
  auto stream = input.rest();

  Run whole;
  whole.reader.feed(stream);

  Run pieces;
  std::size_t at = 0, cut = 0;
  while (at < stream.size()) {
    std::size_t length = cuts.empty() ? 1 : cuts[cut++ % cuts.size()] + 1;
    length = std::min(length, stream.size() - at);
    pieces.reader.feed(stream.subspan(at, length));
    at += length;
  }
  if (whole.handler.events != pieces.handler.events || whole.handler.audio != pieces.handler.audio ||
      whole.handler.video != pieces.handler.video || whole.handler.relay != pieces.handler.relay ||
      whole.reader.status() != pieces.reader.status()) {
    std::abort();
  }
  return 0;
}
