#pragma once
// The central directory of a zip archive, read in one piece: each entry's name, last change,
// sizes, CRC-32, the place of its local header and, for entries made on Unix, its mode. Where a
// 32-bit size or offset is full (0xFFFFFFFF), the 64-bit value of the entry's zip64 field is
// taken, and the zip64 end record gives the directory of an archive over 4 GiB or 65535 entries.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tandor::archives {

struct ZipEntryRecord {
  // The name decoded by the zip format's rules (ArchiveEntryName.h); nullopt when it is no text.
  std::optional<std::string> name;
  std::optional<std::time_t> modified;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  // Where the entry's local header begins in the archive file.
  std::uint64_t localHeaderOffset = 0;
  // The stored name ends in a separator.
  bool isFolder = false;
  // The permission bits (at most 0777) of a file or folder made on Unix; nullopt for other
  // makers and for entries whose type is neither.
  std::optional<unsigned> unixMode;
  // Made on Unix as something other than a file or folder: a link, a device, a pipe.
  bool isSpecial = false;

  bool isEncrypted() const { return flags & 1; }
};

// Every entry in directory order; nullopt when the file is no zip archive or its directory is
// cut or damaged. `archiveSize` is the file's size; `fd` is read with pread only.
std::optional<std::vector<ZipEntryRecord>> readZipDirectory(int fd, std::uint64_t archiveSize);

// Reads `length` bytes at `offset` (fewer at the end of the file); -1 on an error.
long readArchiveAt(int fd, char* into, std::size_t length, std::uint64_t offset);

}  // namespace tandor::archives
