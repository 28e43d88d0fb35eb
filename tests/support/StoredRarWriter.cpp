/*
 * Writes RAR archives with uncompressed data: a marker, a main header, file headers each followed
 * by their data, and an end block. block() frames every header with its CRC and size. A volume set
 * is assembled in memory, cutting entries wherever a part runs out of room, and reaches the disk
 * only once all parts are complete.
 */
#include "tests/support/StoredRarWriter.h"

#include <zlib.h>

#include <fstream>
#include <stdexcept>

#include "tests/support/WireBytes.h"

namespace testsupport {
namespace {

constexpr unsigned char kMarker[] = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr unsigned char kMainHead = 0x73, kFileHead = 0x74, kEndHead = 0x7B;
// Main header flags.
constexpr unsigned kVolume = 0x0001, kNewNumbering = 0x0010, kFirstVolume = 0x0100;
// File header flags.
constexpr unsigned kSplitBefore = 0x01, kSplitAfter = 0x02, kDirectory = 0xE0, kUnicode = 0x200, kLongBlock = 0x8000;
constexpr unsigned kNextVolume = 0x0001;  // end-of-archive flag
constexpr unsigned char kHostUnix = 3, kVersion29 = 29, kStored = 0x30;
// Years count from 1980, so 40 is 2020; month and day follow in the lower bits.
constexpr std::uint32_t kDosTime = (40u << 25) | (1u << 21) | (1u << 16);  // 2020-01-01 00:00

std::uint32_t crc(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// A block: its CRC (the low 16 bits of the CRC-32 of everything after it), then `body`, which
// starts with the type and flags and leaves two bytes for the size after them.
std::string block(unsigned char type, unsigned flags, const std::string& rest) {
  std::string body;
  body.push_back(static_cast<char>(type));
  put16(body, flags);
  // The size counts the CRC (2), the type and flags already in `body` (3), this field (2) and
  // `rest`: 7 for an end block, 13 for the main header. File data after a header is not included.
  put16(body, static_cast<unsigned>(2 + body.size() + 2 + rest.size()));
  body += rest;
  std::string out;
  put16(out, crc(body) & 0xFFFF);
  return out + body;
}

bool isAscii(const std::string& text) {
  // Unsigned, because a plain char may be negative for bytes from 0x80 up and would pass the test.
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

std::string fileHeader(const RarEntry& entry, const std::string& piece, unsigned splitFlags, std::uint32_t pieceCrc) {
  // The Unicode flag is set only for a non-ASCII name whose entry asks for it; otherwise the
  // name's bytes go in unflagged.
  unsigned flags = kLongBlock | splitFlags | (entry.directory ? kDirectory : 0u) |
                   (isAscii(entry.name) || !entry.markedUnicode ? 0u : kUnicode);
  std::string rest;
  // First the bytes stored in this part, then the size of the whole file, which every piece
  // repeats. Both fields hold 32 bits.
  put32(rest, static_cast<std::uint32_t>(piece.size()));
  put32(rest, static_cast<std::uint32_t>(entry.data.size()));
  rest.push_back(static_cast<char>(kHostUnix));
  put32(rest, pieceCrc);
  put32(rest, kDosTime);
  rest.push_back(static_cast<char>(kVersion29));
  rest.push_back(static_cast<char>(kStored));
  put16(rest, static_cast<unsigned>(entry.name.size()));
  // Unix modes, matching the host byte above: a directory with 755, a regular file with 644.
  put32(rest, entry.directory ? 040755u : 0100644u);
  rest += entry.name;
  return block(kFileHead, flags, rest);
}

std::string mainHeader(unsigned flags) { return block(kMainHead, flags, std::string(6, '\0')); }

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one check covers both.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string begin(unsigned flags) {
  return std::string(reinterpret_cast<const char*>(kMarker), sizeof kMarker) + mainHeader(flags);
}

}  // namespace

void writeStoredRar(const std::filesystem::path& path, const std::vector<RarEntry>& entries) {
  std::string out = begin(0);
  for (const auto& entry : entries) out += fileHeader(entry, entry.data, 0, crc(entry.data)) + entry.data;
  out += block(kEndHead, 0, "");
  writeFile(path, out);
}

std::vector<std::filesystem::path> writeStoredRarVolumes(const std::filesystem::path& firstPartPath,
                                                         const std::vector<RarEntry>& entries,
                                                         std::size_t partDataSize) {
  std::string stem = firstPartPath.filename().string();
  auto cut = stem.rfind(".part1.rar");
  if (cut == std::string::npos) throw std::invalid_argument("volume sets are named x.part1.rar");
  stem.resize(cut);

  std::vector<std::string> parts{begin(kVolume | kNewNumbering | kFirstVolume)};
  std::size_t room = partDataSize;
  // Closes the current part with the flag that says another follows, then opens one without
  // kFirstVolume.
  auto nextPart = [&] {
    parts.back() += block(kEndHead, kNextVolume, "");
    parts.push_back(begin(kVolume | kNewNumbering));
    room = partDataSize;
  };
  for (const auto& entry : entries) {
    std::size_t offset = 0;
    // The body runs at least once, so a directory or empty file still gets its header.
    // partDataSize must be above zero for the offset to advance.
    do {
      // Checked before a piece rather than after it, so data that exactly fills a part leaves no
      // empty part behind.
      if (room == 0) nextPart();
      // With parts of 100, an entry of 250 bytes becomes pieces of 100 (split after), 100 (split
      // both ways) and 50 (split before), and the next entry starts with room for 50. Headers do
      // not count towards the room.
      std::size_t size = std::min(room, entry.data.size() - offset);
      bool last = offset + size == entry.data.size();
      std::string piece = entry.data.substr(offset, size);
      unsigned split = (offset > 0 ? kSplitBefore : 0u) | (last ? 0u : kSplitAfter);
      // A part's header carries the CRC of its piece, the last one the whole file's.
      parts.back() += fileHeader(entry, piece, split, last ? crc(entry.data) : crc(piece)) + piece;
      offset += size;
      room -= size;
    } while (offset < entry.data.size());
  }
  // No kNextVolume here: this marks the end of the set.
  parts.back() += block(kEndHead, 0, "");

  std::vector<std::filesystem::path> paths;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Numbers are not padded: x.part1.rar is followed by x.part2.rar, and the tenth is
    // x.part10.rar.
    paths.push_back(firstPartPath.parent_path() / (stem + ".part" + std::to_string(i + 1) + ".rar"));
    writeFile(paths.back(), parts[i]);
  }
  return paths;
}

}  // namespace testsupport
