#pragma once
// Zip and gzip files made at test time (minizip, zlib, or byte by byte), and a look at what a folder holds.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct ZipEntry {
  std::string name;  // as stored; a name ending in "/" is a folder
  std::string data;
};

// Deflated entries; names are flagged as UTF-8.
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);
// A stored entry of a zip written byte by byte, its name and fields as other tools write them.
struct RawZipEntry {
  std::string storedName;  // the name's bytes as stored in both records
  std::string data;
  std::uint16_t flags = 0;               // general-purpose flags (bit 11: the name is UTF-8)
  std::string extraFields;               // of both records
  std::uint32_t dosDateTime = 0;         // the DOS date in the high half, the time in the low
  std::uint16_t madeBy = 20;             // "version made by": the maker's system in the high byte (0 DOS, 3 Unix)
  std::uint32_t externalAttributes = 0;  // a Unix maker's mode in the high half
  // Sizes and the local header's offset kept in a zip64 field only (the 32-bit fields full),
  // as makers write them for entries over 4 GiB; the archive ends with the zip64 end records.
  bool zip64 = false;
  // When not 0: the entry's data is this many zero bytes, deflated (a few kilobytes per
  // gigabyte, made at once), in place of `data`, which is stored.
  std::uint64_t zeroBytes = 0;
};
void writeRawZip(const std::filesystem::path& path, const std::vector<RawZipEntry>& entries);
// The CRC-32 of `count` zero bytes, found without going through them.
std::uint32_t crcOfZeros(std::uint64_t count);
// An Info-ZIP Unicode path field (0x7075, version 1) naming `name`, written for the stored name
// `storedName` (its CRC-32 goes into the field).
std::string unicodePathField(std::string_view storedName, std::string_view name);
// An extended timestamp field (0x5455) with the last change only.
std::string extendedTimestampField(std::int32_t modified);
// The DOS date and time of a moment (local time, as zip keeps it).
std::uint32_t dosDateTime(int year, int month, int day, int hour, int minute, int second);

// A process id that no process has: the system's limit, which ids stay below.
int processIdOfNone();

// One gzip member of `data`.
std::string gzipBytes(const std::string& data);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readBytes(const std::filesystem::path& path);

// Every file and folder below `folder`: relative path to contents ("/" for folders).
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

}  // namespace testsupport
