/*
 * Builds the script of a paced session from generated picture and sound. demoStream encodes the
 * video, slices its bytes into about one piece per picture period and encodes the tone;
 * sessionOpening then starts the script and appendStream adds the media after it. Sound keeps step
 * with the picture because the start time of an MP3 frame is compared with the end of the current
 * picture period.
 */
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
  // The channels follow one cosine, a third of a turn apart, between 40 and 220. The cosine
  // repeats, so a turn above 1 goes round again.
  auto channel = [turn](double offset) {
    double v = 0.5 + 0.5 * std::cos(2 * 3.14159265358979 * (turn - offset));
    return static_cast<std::uint8_t>(40 + 180 * v);
  };
  return {channel(0), channel(1.0 / 3), channel(2.0 / 3)};
}

void fillFrame(AVFrame& frame, int index, const DemoStreamOptions& options) {
  // One turn takes six seconds: 150 pictures at 25 a second.
  auto background = videofixture::yuvOf(hue(index / (options.frameRate * 6.0)));
  auto white = videofixture::yuvOf({235, 235, 235});
  // At width 320 the bar is 20 wide and starts again at the left after 80 pictures. Near the right
  // edge it is cut off, not wrapped.
  int barLeft = (index * 4) % options.width;
  int barWidth = options.width / 16;
  for (int y = 0; y < options.height; ++y) {
    for (int x = 0; x < options.width; ++x) {
      bool bar = x >= barLeft && x < barLeft + barWidth;
      frame.data[0][y * frame.linesize[0] + x] = bar ? white[0] : background[0];
    }
  }
  // The colour planes have half the width and height, so x * 2 is what compares with the bar. Rows
  // lie linesize apart, which can be more than the width.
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

ServerScript sessionOpening(const std::optional<std::pair<std::string, int>>& relayTarget) {
  ServerScript script;
  script.packet(1, "").command("pk").command("ld").command("gohttp://demo.test/;Tandor demo;0").command("sp");
  if (relayTarget) {
    const auto& [address, port] = *relayTarget;
    script.command("xr1;" + address + ";" + std::to_string(port)).pause(0.2);
    std::string request = "GET /relay-check HTTP/1.0\r\nHost: " + address + "\r\n\r\n";
    // The explicit length 4 keeps the leading zero bytes, which would otherwise end the string.
    // They spell connection 1 in big-endian, the id that "xr1" names.
    script.packet(6, std::string("\0\0\0\1", 4) + request);
  }
  return script;
}

void appendStream(ServerScript& script, const std::vector<std::string>& videoPieces,
                  const std::vector<std::string>& mp3Frames, double frameRate) {
  const double frameSeconds = 1.0 / frameRate;
  std::size_t soundAt = 0;
  for (std::size_t frame = 0; frame < videoPieces.size(); ++frame) {
    // A packet carries at most 65535 bytes: a larger piece goes in several.
    const std::string& piece = videoPieces[frame];
    for (std::size_t at = 0; at < piece.size(); at += 65535) script.packet(4, piece.substr(at, 65535));
    std::string mp3;
    const double until = static_cast<double>(frame + 1) * frameSeconds;
    // At 25 pictures a second, MP3 frames start every 26.1 ms against periods of 40 ms: the first
    // period takes frames 0 and 1, the second 2 and 3, the third just 4. Times are computed from
    // the index, so no rounding error builds up.
    while (soundAt < mp3Frames.size() && static_cast<double>(soundAt) * kMp3FrameSeconds < until) {
      mp3 += mp3Frames[soundAt];
      ++soundAt;
    }
    if (!mp3.empty()) script.packet(2, mp3);
    script.pause(frameSeconds);
  }
}

ServerScript demoStream(const DemoStreamOptions& options) {
  const int frames = static_cast<int>(options.seconds * options.frameRate);
  const auto video = demoVideo(options);
  std::vector<std::string> pieces;
  // Rounded up, so there are never more pieces than pictures: 9 bytes over 6 pictures give pieces
  // of 2, hence 5 pieces, and the resize below adds an empty one that only pauses. Cuts ignore
  // picture boundaries.
  const std::size_t videoPiece = (video.size() + frames - 1) / std::max(frames, 1);
  for (std::size_t at = 0; at < video.size(); at += videoPiece) {
    pieces.emplace_back(video.begin() + at, video.begin() + std::min(video.size(), at + videoPiece));
  }
  pieces.resize(std::max<std::size_t>(pieces.size(), frames));  // the stream lasts its seconds
  std::vector<std::string> sound;
  for (const auto& frame : audiotest::encodeToneMp3(options.seconds, options.toneFrequency)) {
    sound.emplace_back(frame.begin(), frame.end());
  }
  ServerScript script = sessionOpening(options.relayTarget);
  appendStream(script, pieces, sound, options.frameRate);
  return script;
}

}  // namespace peers
