/*
 * Records a fixture server's updates by acting as its client. Each round changes the picture, asks
 * for one update, and reads until a parser fed with the same bytes has counted it; then the stream
 * offset and the picture are stored.
 */
#include "tests/peers/framebuffer/FramebufferRecording.h"

#include <functional>
#include <stdexcept>

#include "tests/peers/RecordingReaderChain.h"

namespace peers {

FramebufferRecording FramebufferRecording::record(RfbFixtureServer& server, const RfbEncodingOptions& options) {
  RfbFixtureClient client(server.connectClient(), options);
  FramebufferRecording recording;
  recording.width = client.width();
  recording.height = client.height();
  recording.stream = serverInitStandIn();
  RecordingReaderChain parser;
  parser.offer(recording.stream);

  auto takeUpdate = [&](bool incremental) {
    const int wanted = parser.updatesCompleted + 1;
    client.requestUpdate(incremental);
    // Empty reads count as rounds too, so a fixture that stays quiet ends in an exception instead
    // of an endless loop.
    for (int rounds = 0; parser.updatesCompleted < wanted; ++rounds) {
      auto bytes = client.readSome(100);
      if (!bytes) throw std::runtime_error("FramebufferRecording: the fixture closed the connection");
      if (rounds > 100) throw std::runtime_error("FramebufferRecording: no update from the fixture");
      recording.stream.insert(recording.stream.end(), bytes->begin(), bytes->end());
      parser.offer(*bytes);
      if (!parser.reasons.empty()) throw std::runtime_error("FramebufferRecording: " + parser.reasons.front());
    }
    // Two updates in one round would leave a single offset and picture for both.
    if (parser.updatesCompleted > wanted) throw std::runtime_error("FramebufferRecording: unasked update");
    recording.updateEnds.push_back(recording.stream.size());
    recording.pictures.push_back(server.snapshotRGB());
  };

  takeUpdate(false);
  const std::function<void()> changes[] = {
      [&] { server.moveArea(8, 4); },   [&] { server.repaintArea(1); }, [&] { server.moveArea(-6, 10); },
      [&] { server.moveArea(12, -3); }, [&] { server.repaintArea(2); },
  };
  for (const auto& change : changes) {
    change();
    takeUpdate(true);
  }
  return recording;
}

}  // namespace peers
