#include "tests/peers/DemoStream.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

#include "tests/session/fixture/VideoFixture.h"
#include "tests/support/AudioFixtures.h"

namespace peers {

namespace {

constexpr double kMp3FrameSeconds = 1152.0 / 44100.0;

// A colour around the hue circle: `turn` 0..1.
videofixture::Rgb hue(double turn) {
  auto channel = [turn](double offset) {
    double v = 0.5 + 0.5 * std::cos(2 * 3.14159265358979 * (turn - offset));
    return static_cast<std::uint8_t>(40 + 180 * v);
  };
  return {channel(0), channel(1.0 / 3), channel(2.0 / 3)};
}

void fillFrame(AVFrame& frame, int index, const DemoStreamOptions& options) {
  auto background = videofixture::yuvOf(hue(index / (options.frameRate * 6.0)));
  auto white = videofixture::yuvOf({235, 235, 235});
  int barLeft = (index * 4) % options.width;
  int barWidth = options.width / 16;
  for (int y = 0; y < options.height; ++y) {
    for (int x = 0; x < options.width; ++x) {
      bool bar = x >= barLeft && x < barLeft + barWidth;
      frame.data[0][y * frame.linesize[0] + x] = bar ? white[0] : background[0];
    }
  }
  for (int y = 0; y < options.height / 2; ++y) {
    for (int x = 0; x < options.width / 2; ++x) {
      bool bar = x * 2 >= barLeft && x * 2 < barLeft + barWidth;
      frame.data[1][y * frame.linesize[1] + x] = bar ? white[1] : background[1];
      frame.data[2][y * frame.linesize[2] + x] = bar ? white[2] : background[2];
    }
  }
}

}  // namespace

std::vector<std::uint8_t> demoVideo(const DemoStreamOptions& options) {
  return videofixture::encode(options.width, options.height, options.frameRate,
                              static_cast<int>(options.seconds * options.frameRate), videofixture::Container::H264,
                              [&](AVFrame& frame, int index) { fillFrame(frame, index, options); });
}

ServerScript demoStream(const DemoStreamOptions& options) {
  int frames = static_cast<int>(options.seconds * options.frameRate);
  auto video = demoVideo(options);
  auto sound = audiotest::encodeToneMp3(options.seconds, options.toneFrequency);

  ServerScript script;
  script.packet(1, "").command("pk").command("ld").command("gohttp://demo.test/;Tandor demo;0").command("sp");
  if (options.relayTarget) {
    const auto& [address, port] = *options.relayTarget;
    script.command("xr1;" + address + ";" + std::to_string(port)).pause(0.2);
    std::string request = "GET /relay-check HTTP/1.0\r\nHost: " + address + "\r\n\r\n";
    script.packet(6, std::string("\0\0\0\1", 4) + request);
  }
  double frameSeconds = 1.0 / options.frameRate;
  std::size_t videoPiece = (video.size() + frames - 1) / std::max(frames, 1);
  std::size_t videoAt = 0;
  std::size_t soundAt = 0;
  for (int frame = 0; frame < frames; ++frame) {
    std::size_t end = std::min(video.size(), videoAt + videoPiece);
    if (end > videoAt) script.packet(4, std::string(video.begin() + videoAt, video.begin() + end));
    videoAt = end;
    std::string mp3;
    double until = (frame + 1) * frameSeconds;
    while (soundAt < sound.size() && soundAt * kMp3FrameSeconds < until) {
      mp3.append(sound[soundAt].begin(), sound[soundAt].end());
      ++soundAt;
    }
    if (!mp3.empty()) script.packet(2, mp3);
    script.pause(frameSeconds);
  }
  return script;
}

}  // namespace peers
