/*
 * Walks the chunks of a RIFF/WAVE image held in memory and returns its format with a copy of its
 * samples. parsePcmWave() does the checking; readPcmWave() only fetches the bytes for it. "fmt "
 * has to come before "data", because the samples are cut to whole frames of the format already
 * read.
 */
#include "platform/audio/PcmWave.h"

#include <cstring>

#include "platform/foundation/Files.h"

namespace platform {

namespace {
std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}
}  // namespace

std::optional<PcmWave> parsePcmWave(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  std::optional<AudioStreamBasicDescription> format;
  std::size_t at = 12;
  // `at` never passes the end here, so the unsigned subtraction cannot wrap. Fewer than 8 bytes
  // cannot hold a chunk's id and size, and end the search without an answer.
  while (bytes.size() - at >= 8) {
    const std::uint8_t* id = bytes.data() + at;
    std::size_t size = littleEndian(bytes, at + 4, 4);
    at += 8;
    if (size > bytes.size() - at) return std::nullopt;
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (size < 16) return std::nullopt;
      auto encoding = littleEndian(bytes, at, 2);
      auto channels = littleEndian(bytes, at + 2, 2);
      auto rate = littleEndian(bytes, at + 4, 4);
      auto bits = littleEndian(bytes, at + 14, 2);
      if (encoding != 1 || bits != 16 || channels < 1 || channels > 8 || rate < 1000 || rate > 384000) {
        return std::nullopt;
      }
      format = AudioStreamBasicDescription{static_cast<double>(rate), AudioFormatId::LinearPcm, 1, channels};
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!format) return std::nullopt;
      std::size_t frameBytes = 2 * format->channelsPerFrame;
      // Drops a partial frame at the end: in stereo a frame is 4 bytes, so a chunk of 10 gives 8.
      std::size_t whole = size - size % frameBytes;
      return PcmWave{*format, {bytes.begin() + at, bytes.begin() + at + whole}};
    }
    at += size + size % 2;  // chunks are padded to an even length
    if (at > bytes.size()) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<PcmWave> readPcmWave(const std::filesystem::path& file) {
  auto bytes = readFile(file);
  if (!bytes) return std::nullopt;
  return parsePcmWave(*bytes);
}

}  // namespace platform
