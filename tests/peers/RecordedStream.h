#pragma once
// A recording streamed to a session as the demonstration's stream is (see DemoStream): an H.264
// byte stream file, sent one access unit per picture period, and an MP3 file, sent frame by
// frame beside it.
#include <filesystem>
#include <optional>
#include <string>

#include "tests/peers/ServerScript.h"

namespace peers {

struct Recording {
  std::filesystem::path video;  // H.264 byte stream
  std::filesystem::path sound;  // MP3
};

// The session's opening, then the recording; nullopt with `error` set when a file cannot be
// read as what it should hold.
std::optional<ServerScript> recordedStream(const Recording& recording, std::string& error);

}  // namespace peers
