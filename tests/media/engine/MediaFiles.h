#pragma once
// Media files made at test time by the media library's command-line encoder: solid-colour
// H.264 pictures, sine tones in the library's audio encoders, and SRT / ASS subtitle files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
    inputs += " -f lavfi -i color=c=" + hex(colours[i]) + ":s=" + std::to_string(width) + "x" +
              std::to_string(height) + ":r=10:d=" + std::to_string(seconds);
    filter += "[" + std::to_string(i) + ":v]";
  }
  filter += "concat=n=" + std::to_string(colours.size()) + ":v=1:a=0,format=" + pixelFormat + "[v]";
  return inputs + " -filter_complex '" + filter + "'";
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

}  // namespace mediatest
