#include "files/archives/ZipExtraction.h"

#include <minizip/unzip.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "files/archives/ArchiveEntryName.h"
#include "files/archives/ArchiveEntryPath.h"
#include "files/archives/ExtractedFile.h"
#include "files/archives/WriteBehind.h"
#include "files/archives/ZipArchiveReader.h"
#include "files/archives/ZipExtraField.h"
#include "platform/foundation/WorkerThread.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kEntriesForWorkers = 16;
constexpr unsigned kMostWorkers = 4;
constexpr std::uint64_t kWriteBehindFrom = 4 << 20;

constexpr std::uint16_t kExtendedTimestampField = 0x5455;

// When the entry was last changed: the Unix time of an extended timestamp field where it has
// one, else its DOS date and time (local time, as the zip format keeps it); nullopt for none.
std::optional<std::time_t> modifiedTime(const unz_file_info64& info, std::string_view extraField) {
  auto timestamps = findZipExtraField(extraField, kExtendedTimestampField);
  if (timestamps && timestamps->size() >= 5 && ((*timestamps)[0] & 1)) {
    return static_cast<std::int32_t>(readLittleEndian(*timestamps, 1, 4));
  }
  if (info.dosDate == 0) return std::nullopt;
  std::tm time{};
  time.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
  time.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
  time.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
  time.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
  time.tm_min = static_cast<int>(info.tmu_date.tm_min);
  time.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
  time.tm_isdst = -1;
  std::time_t modified = std::mktime(&time);
  if (modified == -1) return std::nullopt;
  return modified;
}

// The current entry's name, decoded by the zip format's rules (nullopt when it is no text), and
// when it was last changed.
struct EntryHeader {
  std::optional<std::string> name;
  std::optional<std::time_t> modified;
};

// nullopt when the entry's record cannot be read.
std::optional<EntryHeader> currentEntryHeader(unzFile zip) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  std::string stored(info.size_filename, '\0');
  std::string extra(info.size_file_extra, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, stored.data(), stored.size(), extra.data(), extra.size(), nullptr, 0) !=
      UNZ_OK) {
    return std::nullopt;
  }
  return EntryHeader{zipEntryName(stored, info.flag, extra), modifiedTime(info, extra)};
}

// What one worker keeps between entries: the read buffers, and the folders it already made or
// found to be real folders (so that the many files of one folder check it once).
struct WorkerState {
  std::vector<char> blocks[2] = {std::vector<char>(kBlockSize), {}};
  std::unordered_set<std::string> foldersMade;
};

// Inflates the entry block by block into the file; a large entry's blocks are written behind,
// while the next one is inflated into the other buffer. minizip hands out no more than the size
// the directory declares; data that ends before it is a damaged entry (minizip checks the CRC
// only of an entry read to its declared end), so the entry fails instead of being kept cut short.
bool inflateInto(unzFile zip, ExtractedFile& file, std::uint64_t declaredSize, WorkerState& state) {
  std::uint64_t inflated = 0;
  if (declaredSize < kWriteBehindFrom) {
    auto& block = state.blocks[0];
    for (;;) {
      int count = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
      if (count <= 0) return count == 0 && inflated == declaredSize;
      inflated += static_cast<std::uint64_t>(count);
      if (!file.write(block.data(), static_cast<std::size_t>(count))) return false;
    }
  }
  state.blocks[1].resize(kBlockSize);
  WriteBehind writer(file);
  for (int turn = 0;; turn ^= 1) {
    auto& block = state.blocks[turn];
    int count = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
    if (count <= 0) return writer.finish() && count == 0 && inflated == declaredSize;
    inflated += static_cast<std::uint64_t>(count);
    if (!writer.write(block.data(), static_cast<std::size_t>(count))) return false;
  }
}

bool writeCurrentEntry(unzFile zip, const std::filesystem::path& target, std::uint64_t declaredSize,
                       std::optional<std::time_t> modified, WorkerState& state, bool& outOfSpace) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  ExtractedFile file(target);
  file.setModified(modified);
  bool good = file.isGood() && inflateInto(zip, file, declaredSize, state);
  // Closing checks the entry's CRC.
  bool intact = unzCloseCurrentFile(zip) == UNZ_OK;
  outOfSpace = file.outOfSpace();
  return good && intact && file.commit();
}

bool makeFoldersOnce(const std::filesystem::path& destination, const std::filesystem::path& relative,
                     WorkerState& state, bool& outOfSpace) {
  if (relative.empty() || state.foldersMade.contains(relative.string())) return true;
  if (!makeEntryFolders(destination, relative, &outOfSpace)) return false;
  state.foldersMade.insert(relative.string());
  return true;
}

bool extractCurrentEntry(unzFile zip, const std::filesystem::path& destination, std::uint64_t declaredSize,
                         WorkerState& state, bool& outOfSpace) {
  auto header = currentEntryHeader(zip);
  auto relative = header && header->name ? entryRelativePath(*header->name) : std::nullopt;
  if (!relative) return false;
  bool isFolder = header->name->back() == '/' || header->name->back() == '\\';
  if (isFolder) return makeFoldersOnce(destination, *relative, state, outOfSpace);
  if (!makeFoldersOnce(destination, relative->parent_path(), state, outOfSpace)) return false;
  return writeCurrentEntry(zip, destination / *relative, declaredSize, header->modified, state, outOfSpace);
}

// An entry of the central directory: where it is, and how large it says it is.
struct EntrySpot {
  unz64_file_pos position;
  std::uint64_t size;
};

// The flag of an entry whose data is encrypted.
constexpr unsigned long kEncryptedFlag = 1;

// The entries in archive order, or nullopt when the directory cannot be read through. `sameName`:
// two entries go to the same path, so that their order decides which one stays. `encrypted`: an
// entry is protected by a password.
std::optional<std::vector<EntrySpot>> listEntries(unzFile zip, bool& sameName, bool& encrypted) {
  std::vector<EntrySpot> entries;
  std::unordered_set<std::string> names;
  sameName = false;
  encrypted = false;
  int status = unzGoToFirstFile(zip);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    EntrySpot spot{};
    auto header = currentEntryHeader(zip);
    if (!header || unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        unzGetFilePos64(zip, &spot.position) != UNZ_OK) {
      return std::nullopt;
    }
    spot.size = info.uncompressed_size;
    if (info.flag & kEncryptedFlag) encrypted = true;
    auto relative = header->name ? entryRelativePath(*header->name) : std::nullopt;
    if (relative && !names.insert(relative->string()).second) sameName = true;
    entries.push_back(spot);
    status = unzGoToNextFile(zip);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return std::nullopt;
  return entries;
}

// What the workers of one extraction share: the entries in the order they are taken, and the outcome.
struct SharedWork {
  const std::filesystem::path& archive;
  const std::filesystem::path& destination;
  const std::vector<EntrySpot>& entries;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> allWritten{true};
  std::atomic<bool> outOfSpace{false};
};

// Takes entries one after another until none is left or the disk is full; each worker reads the
// archive through its own handle.
void extractEntries(SharedWork& work) {
  ZipHandle zip = openZipArchive(work.archive);
  if (!zip) {
    work.allWritten = false;
    return;
  }
  WorkerState state;
  while (!work.outOfSpace) {
    std::size_t index = work.next.fetch_add(1);
    if (index >= work.entries.size()) return;
    bool outOfSpace = false;
    bool written = unzGoToFilePos64(zip.get(), &work.entries[index].position) == UNZ_OK &&
                   extractCurrentEntry(zip.get(), work.destination, work.entries[index].size, state, outOfSpace);
    if (!written) work.allWritten = false;
    if (outOfSpace) work.outOfSpace = true;
  }
}

// How many workers extract the entries: one for a few entries, or when two entries share a path
// (the later must win); else up to four, the largest entries taken first so that the longest
// inflations overlap the many small files.
unsigned workerCount(std::size_t entries, bool sameName) {
  if (sameName || entries < kEntriesForWorkers) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

}  // namespace

bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  ExtractionProblem* problem) {
  if (problem) *problem = ExtractionProblem::None;
  std::vector<EntrySpot> entries;
  bool sameName = false;
  {
    ZipHandle zip = openZipArchive(archive);
    if (!zip) return false;
    bool encrypted = false;
    auto listed = listEntries(zip.get(), sameName, encrypted);
    if (!listed) return false;
    // No password is ever given: a protected archive is refused before anything is written.
    if (encrypted) {
      if (problem) *problem = ExtractionProblem::Encrypted;
      return false;
    }
    entries = std::move(*listed);
  }
  // The sum stops at the largest value rather than wrapping round to a small one: entries that
  // declare sizes near 2^64 must not add up to something that seems to fit.
  std::uint64_t declared = 0;
  for (const auto& entry : entries) {
    declared = entry.size > UINT64_MAX - declared ? UINT64_MAX : declared + entry.size;
  }
  if (!platform::fitsOnDisk(destination, declared, entries.size())) {
    if (problem) *problem = ExtractionProblem::NoSpace;
    return false;
  }
  unsigned workers = workerCount(entries.size(), sameName);
  if (workers > 1) {
    std::stable_sort(entries.begin(), entries.end(), [](const EntrySpot& a, const EntrySpot& b) { return a.size > b.size; });
  }
  SharedWork work{archive, destination, entries};
  platform::WorkerThreads helpers;
  for (unsigned i = 1; i < workers; ++i) helpers.start([&work] { extractEntries(work); });
  extractEntries(work);
  helpers.join();
  if (work.outOfSpace) {
    if (problem) *problem = ExtractionProblem::NoSpace;
    return false;
  }
  return work.allWritten;
}

}  // namespace tandor::archives
