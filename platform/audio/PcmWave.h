#pragma once
// Reads a WAV file of 16-bit PCM (the system sounds' files): its format and its samples. The
// bytes are untrusted: anything else, or a chunk that runs past the end, gives no answer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "platform/audio/AudioFormat.h"

namespace platform {

struct PcmWave {
  AudioStreamBasicDescription format;  // LinearPcm, one frame a packet
  std::vector<std::uint8_t> samples;   // interleaved signed 16-bit, little-endian
};

std::optional<PcmWave> parsePcmWave(std::span<const std::uint8_t> bytes);
std::optional<PcmWave> readPcmWave(const std::filesystem::path& file);

}  // namespace platform
