#include "files/archives/ZipDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "files/archives/ArchiveEntryName.h"
#include "files/archives/ZipExtraField.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMostCommentSize = 0xFFFF;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::size_t kCentralRecordSize = 46;
constexpr std::uint32_t kFull32 = 0xFFFFFFFF;
constexpr std::uint16_t kZip64Field = 0x0001;
constexpr std::uint16_t kExtendedTimestampField = 0x5455;
// A directory larger than this is refused rather than read into memory: millions of entries fit.
constexpr std::uint64_t kMostDirectorySize = 1ull << 30;

std::uint64_t readLittleEndian64(std::string_view bytes, std::size_t at) {
  return readLittleEndian(bytes, at, 4) | static_cast<std::uint64_t>(readLittleEndian(bytes, at + 4, 4)) << 32;
}

std::optional<std::string> readExactly(int fd, std::uint64_t offset, std::uint64_t length) {
  std::string bytes(static_cast<std::size_t>(length), '\0');
  if (readArchiveAt(fd, bytes.data(), bytes.size(), offset) != static_cast<long>(length)) return std::nullopt;
  return bytes;
}

// Where the central directory lies and how many entries it holds.
struct DirectorySpot {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  // Bytes before the archive proper (a program that unpacks it, say), added to every offset.
  std::uint64_t prefix = 0;
};

std::optional<DirectorySpot> findDirectory(int fd, std::uint64_t archiveSize) {
  if (archiveSize < kEndRecordSize) return std::nullopt;
  std::uint64_t tailSize = std::min<std::uint64_t>(archiveSize, kEndRecordSize + kMostCommentSize);
  auto tail = readExactly(fd, archiveSize - tailSize, tailSize);
  if (!tail) return std::nullopt;
  auto at = tail->rfind(std::string_view("PK\x05\x06", 4));
  if (at == std::string::npos || tail->size() - at < kEndRecordSize) return std::nullopt;
  std::uint64_t endRecord = archiveSize - tailSize + at;
  std::string_view end = std::string_view(*tail).substr(at);
  DirectorySpot spot{readLittleEndian(end, 16, 4), readLittleEndian(end, 12, 4), readLittleEndian(end, 10, 2)};
  // A zip64 locator just before the end record points at the zip64 end record, which says where
  // the directory is. The record normally lies just before the locator; where it does, bytes
  // before the archive proper (a program that unpacks it, say) shift every offset.
  if (endRecord >= kZip64LocatorSize + kZip64EndRecordSize) {
    auto locator = readExactly(fd, endRecord - kZip64LocatorSize, kZip64LocatorSize);
    if (locator && locator->starts_with(std::string_view("PK\x06\x07", 4))) {
      const std::string_view signature("PK\x06\x06", 4);
      std::uint64_t stored = readLittleEndian64(*locator, 8);
      std::uint64_t zip64End = endRecord - kZip64LocatorSize - kZip64EndRecordSize;
      auto record = readExactly(fd, zip64End, kZip64EndRecordSize);
      if (!record || !record->starts_with(signature)) {
        zip64End = stored;
        record = stored < archiveSize ? readExactly(fd, stored, kZip64EndRecordSize) : std::nullopt;
      }
      if (!record || !record->starts_with(signature) || zip64End < stored) return std::nullopt;
      spot = {readLittleEndian64(*record, 48), readLittleEndian64(*record, 40), readLittleEndian64(*record, 32),
              zip64End - stored};
      if (spot.offset > stored || spot.size > stored - spot.offset) return std::nullopt;
      return spot;
    }
  }
  if (spot.offset > endRecord || spot.size > endRecord - spot.offset) return std::nullopt;
  spot.prefix = endRecord - (spot.offset + spot.size);
  return spot;
}

// When the entry was last changed: the Unix time of an extended timestamp field where it has
// one, else its DOS date and time (local time, as the zip format keeps it); nullopt for none.
std::optional<std::time_t> modifiedTime(std::uint32_t dosDateTime, std::string_view extraFields) {
  auto timestamps = findZipExtraField(extraFields, kExtendedTimestampField);
  if (timestamps && timestamps->size() >= 5 && ((*timestamps)[0] & 1)) {
    return static_cast<std::int32_t>(readLittleEndian(*timestamps, 1, 4));
  }
  if (dosDateTime == 0) return std::nullopt;
  std::tm time{};
  time.tm_year = static_cast<int>(dosDateTime >> 25) + 80;
  time.tm_mon = static_cast<int>((dosDateTime >> 21) & 0xF) - 1;
  time.tm_mday = static_cast<int>((dosDateTime >> 16) & 0x1F);
  time.tm_hour = static_cast<int>((dosDateTime >> 11) & 0x1F);
  time.tm_min = static_cast<int>((dosDateTime >> 5) & 0x3F);
  time.tm_sec = static_cast<int>(dosDateTime & 0x1F) * 2;
  time.tm_isdst = -1;
  std::time_t modified = std::mktime(&time);
  if (modified == -1) return std::nullopt;
  return modified;
}

// The type and permission bits that a Unix maker keeps in the high half of the external
// attributes; 0 for other makers.
unsigned unixModeBits(unsigned madeBy, std::uint32_t externalAttributes) {
  return madeBy >> 8 == kMadeOnUnix ? externalAttributes >> 16 : 0;
}

// A type of 0 is taken as what the name says.
bool isFileOrFolder(unsigned modeBits) {
  unsigned type = modeBits & S_IFMT;
  return type == 0 || type == S_IFREG || type == S_IFDIR;
}

// The permission bits of a file or folder; nullopt when none are recorded.
std::optional<unsigned> unixMode(unsigned modeBits) {
  if (modeBits == 0 || !isFileOrFolder(modeBits)) return std::nullopt;
  return modeBits & 0777;
}

// Takes the 64-bit values of the zip64 field for the fields that are full; false when the field
// is too short for them. Without a field, a full field is taken as the size it says (an entry
// of 4 GiB less one byte needs none).
bool applyZip64Field(std::string_view extraFields, std::uint32_t size, std::uint32_t compressedSize,
                     std::uint32_t offset, ZipEntryRecord& entry) {
  if (size != kFull32 && compressedSize != kFull32 && offset != kFull32) return true;
  auto field = findZipExtraField(extraFields, kZip64Field);
  if (!field) return true;
  std::size_t at = 0;
  for (auto [stored, value] : {std::pair{size, &entry.size}, std::pair{compressedSize, &entry.compressedSize},
                               std::pair{offset, &entry.localHeaderOffset}}) {
    if (stored != kFull32) continue;
    if (field->size() < at + 8) return false;
    *value = readLittleEndian64(*field, at);
    at += 8;
  }
  return true;
}

}  // namespace

long readArchiveAt(int fd, char* into, std::size_t length, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < length) {
    ssize_t n = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

std::optional<std::vector<ZipEntryRecord>> readZipDirectory(int fd, std::uint64_t archiveSize) {
  auto spot = findDirectory(fd, archiveSize);
  if (!spot || spot->size > kMostDirectorySize) return std::nullopt;
  auto directory = readExactly(fd, spot->prefix + spot->offset, spot->size);
  if (!directory) return std::nullopt;
  std::string_view bytes = *directory;
  std::vector<ZipEntryRecord> entries;
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < spot->entries; ++i) {
    if (bytes.size() - at < kCentralRecordSize || bytes.substr(at, 4) != std::string_view("PK\x01\x02", 4)) {
      return std::nullopt;
    }
    std::string_view record = bytes.substr(at);
    std::size_t nameSize = readLittleEndian(record, 28, 2);
    std::size_t extraSize = readLittleEndian(record, 30, 2);
    std::size_t commentSize = readLittleEndian(record, 32, 2);
    if (record.size() - kCentralRecordSize < nameSize + extraSize + commentSize) return std::nullopt;
    std::string_view stored = record.substr(kCentralRecordSize, nameSize);
    std::string_view extra = record.substr(kCentralRecordSize + nameSize, extraSize);
    unsigned madeBy = readLittleEndian(record, 4, 2);
    ZipEntryRecord entry;
    entry.flags = static_cast<std::uint16_t>(readLittleEndian(record, 8, 2));
    entry.method = static_cast<std::uint16_t>(readLittleEndian(record, 10, 2));
    entry.crc = readLittleEndian(record, 16, 4);
    std::uint32_t compressedSize = readLittleEndian(record, 20, 4);
    std::uint32_t size = readLittleEndian(record, 24, 4);
    std::uint32_t offset = readLittleEndian(record, 42, 4);
    entry.compressedSize = compressedSize;
    entry.size = size;
    entry.localHeaderOffset = offset;
    if (!applyZip64Field(extra, size, compressedSize, offset, entry)) return std::nullopt;
    entry.localHeaderOffset += spot->prefix;
    entry.name = zipEntryName(stored, entry.flags, madeBy, extra);
    entry.modified = modifiedTime(readLittleEndian(record, 12, 4), extra);
    entry.isFolder = !stored.empty() && (stored.back() == '/' || stored.back() == '\\');
    unsigned modeBits = unixModeBits(madeBy, readLittleEndian(record, 38, 4));
    entry.unixMode = unixMode(modeBits);
    entry.isSpecial = !isFileOrFolder(modeBits);
    entries.push_back(std::move(entry));
    at += kCentralRecordSize + nameSize + extraSize + commentSize;
  }
  return entries;
}

}  // namespace tandor::archives
