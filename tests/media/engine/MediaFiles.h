#pragma once
// Media files made at test time by the media library's command-line encoder: solid-colour
// H.264 pictures, sine tones in the library's audio encoders, and SRT / ASS subtitle files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/ui/RGBAImage.h"
#include "tests/session/fixture/VideoFixture.h"

namespace mediatest {

using videofixture::Rgb;

inline const std::vector<Rgb> kColours = {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}};

inline std::string hex(Rgb c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X%02X%02X", c.r, c.g, c.b);
  return text;
}

// Runs the encoder with `arguments` writing `output`; fails the test when it does not succeed.
inline bool encode(const std::string& arguments, const std::filesystem::path& output) {
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + arguments + " '" + output.string() + "'";
  bool ok = std::system(command.c_str()) == 0 && std::filesystem::exists(output);
  EXPECT_TRUE(ok) << command;
  return ok;
}

// Inputs and a filter that play each colour for `seconds`, in order, at 10 pictures a second,
// as the video stream [v].
inline std::string colourSequence(const std::vector<Rgb>& colours, double seconds, int width = 64, int height = 48,
                                  const std::string& pixelFormat = "yuv420p") {
  std::string inputs, filter;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    inputs += " -f lavfi -i color=c=" + hex(colours[i]) + ":s=" + std::to_string(width) + "x" + std::to_string(height) +
              ":r=10:d=" + std::to_string(seconds);
    filter += "[" + std::to_string(i) + ":v]";
  }
  filter += "concat=n=" + std::to_string(colours.size()) + ":v=1:a=0,format=" + pixelFormat + "[v]";
  return inputs + " -filter_complex '" + filter + "'";
}

// A blue picture of `width` x `height` with a red square in its top-left corner, as the video
// stream [v], `seconds` long at 10 pictures a second: where the corner lies tells how the picture
// was turned. `filters` follow on the picture (",setsar=2" say).
inline std::string cornerMarked(int width, int height, double seconds = 1, const std::string& filters = "") {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  const std::string square = std::to_string(std::min(width, height) / 4);
  const std::string length = ":r=10:d=" + std::to_string(seconds);
  return " -f lavfi -i color=c=blue:s=" + size + length + " -f lavfi -i color=c=red:s=" + square + "x" + square +
         length + " -filter_complex '[0:v][1:v]overlay=0:0,format=yuv420p" + filters + "[v]'";
}

// `arguments` encoded into `output` (an MP4 or MOV file), whose video stream asks to be turned
// by `rotate` degrees as a phone's recording does (the encoder notes the turn only when it copies
// a stream).
inline bool encodeTurned(const std::string& arguments, int rotate, const std::filesystem::path& output) {
  const std::filesystem::path unturned = output.string() + ".unturned" + output.extension().string();
  const bool made =
      encode(arguments, unturned) &&
      encode("-i '" + unturned.string() + "' -c copy -metadata:s:v rotate=" + std::to_string(rotate), output);
  std::filesystem::remove(unturned);
  return made;
}

enum class Corner { None, TopLeft, TopRight, BottomRight, BottomLeft };

// The corner of `image` (RGBA) that is red while the others are blue.
inline Corner redCorner(const platform::RGBAImage& image) {
  if (image.isEmpty()) return Corner::None;
  const auto red = [&](int x, int y) {
    const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
    return p[0] > 150 && p[2] < 100;
  };
  const int right = image.width - 2, bottom = image.height - 2;
  const bool corners[4] = {red(1, 1), red(right, 1), red(right, bottom), red(1, bottom)};
  if (std::count(std::begin(corners), std::end(corners), true) != 1) return Corner::None;
  return static_cast<Corner>(std::find(std::begin(corners), std::end(corners), true) - std::begin(corners) + 1);
}

inline std::string tone(double seconds, int rate, const std::string& layout = "stereo") {
  return " -f lavfi -i 'sine=frequency=440:sample_rate=" + std::to_string(rate) +
         ":duration=" + std::to_string(seconds) + ",aformat=channel_layouts=" + layout + "'";
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file's whole content, for a loopback source to serve.
inline std::string contentOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file at `path` (a JPEG) with an EXIF block giving `orientation` (1 to 8) after its start
// marker, as a camera writes it.
inline void addExifOrientation(const std::filesystem::path& path, int orientation) {
  // APP1 "Exif": a big-endian TIFF header and one directory holding the orientation tag
  // (0x0112, one SHORT).
  const unsigned char exif[] = {
      0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0x00, 0x00,
      'M',  'M',  0x00, 0x2A, 0x00, 0x00, 0x00, 0x08, 0x00, 0x01,
      0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, static_cast<unsigned char>(orientation),
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::string jpeg = contentOf(path);
  jpeg.insert(2, reinterpret_cast<const char*>(exif), sizeof exif);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << jpeg;
}

}  // namespace mediatest
