#include "files/archives/ZipExtraction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "files/archives/ArchiveEntryPath.h"
#include "files/archives/ExtractedFile.h"
#include "files/archives/FolderAttributes.h"
#include "files/archives/WriteBehind.h"
#include "files/archives/ZipDirectory.h"
#include "files/archives/ZipEntryData.h"
#include "platform/foundation/WorkerThread.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kEntriesForWorkers = 16;
constexpr unsigned kMostWorkers = 4;
constexpr std::uint64_t kWriteBehindFrom = 4 << 20;

// The archive file, open for reading.
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::filesystem::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode))
      size_ = static_cast<std::uint64_t>(info.st_size);
    else
      close();
  }
  ~ArchiveFile() { close(); }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::uint64_t size() const { return size_; }

 private:
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
  std::uint64_t size_ = 0;
};

// One entry as it is to be extracted: its record and where it goes (nullopt: it is refused).
struct PlannedEntry {
  const ZipEntryRecord* record;
  std::optional<std::filesystem::path> relative;
};

// What one worker keeps between entries: the read buffers, and the folders it already made or
// found to be real folders (so that the many files of one folder check it once).
struct WorkerState {
  std::vector<char> blocks[2] = {std::vector<char>(kBlockSize), {}};
  std::vector<char> input;
  std::unordered_set<std::string> foldersMade;
};

// What the workers of one extraction share: the entries in the order they are taken, and the outcome.
struct SharedWork {
  const ArchiveFile& archive;
  const std::filesystem::path& destination;
  const std::vector<PlannedEntry>& entries;
  // The stop request of the thread that runs the extraction, read by its helpers too.
  std::stop_token stop;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> leftOut{0};
  std::atomic<bool> outOfSpace{false};
  std::atomic<bool> stopped{false};

  bool shouldEnd() const { return outOfSpace || stopped; }
};

// Inflates the entry block by block into the file, checking between blocks whether to stop; a
// large entry's blocks are written behind, while the next one is inflated into the other buffer.
bool inflateInto(ZipEntryData& data, ExtractedFile& file, std::uint64_t declaredSize, WorkerState& state,
                 SharedWork& work) {
  auto stopHere = [&] {
    if (work.stop.stop_requested()) work.stopped = true;
    return work.stopped.load();
  };
  if (declaredSize < kWriteBehindFrom) {
    auto& block = state.blocks[0];
    for (;;) {
      if (stopHere()) return false;
      long count = data.read(block.data(), block.size());
      if (count <= 0) return count == 0 && data.isIntact();
      if (!file.write(block.data(), static_cast<std::size_t>(count))) return false;
    }
  }
  state.blocks[1].resize(kBlockSize);
  WriteBehind writer(file);
  for (int turn = 0;; turn ^= 1) {
    if (stopHere()) return false;
    auto& block = state.blocks[turn];
    long count = data.read(block.data(), block.size());
    if (count <= 0) return writer.finish() && count == 0 && data.isIntact();
    if (!writer.write(block.data(), static_cast<std::size_t>(count))) return false;
  }
}

bool writeEntry(const ZipEntryRecord& record, const std::filesystem::path& target, WorkerState& state,
                SharedWork& work) {
  ZipEntryData data(work.archive.fd(), work.archive.size(), record, state.input);
  if (!data.isOpen()) return false;
  ExtractedFile file(target, record.unixMode.value_or(ExtractedFile::kDefaultMode));
  file.setModified(record.modified);
  bool written = file.isGood() && inflateInto(data, file, record.size, state, work) && file.commit();
  if (file.outOfSpace()) work.outOfSpace = true;
  return written;
}

bool makeFoldersOnce(const std::filesystem::path& relative, WorkerState& state, SharedWork& work) {
  if (relative.empty() || state.foldersMade.contains(relative.string())) return true;
  bool outOfSpace = false;
  if (!makeEntryFolders(work.destination, relative, &outOfSpace)) {
    if (outOfSpace) work.outOfSpace = true;
    return false;
  }
  state.foldersMade.insert(relative.string());
  return true;
}

bool extractEntry(const PlannedEntry& entry, WorkerState& state, SharedWork& work) {
  if (entry.record->isFolder && entry.record->name && namesDestinationItself(*entry.record->name)) return true;
  // Links and other special files are not made: a link could lead outside the destination.
  if (!entry.relative || entry.record->isSpecial) return false;
  if (entry.record->isFolder) return makeFoldersOnce(*entry.relative, state, work);
  if (!makeFoldersOnce(entry.relative->parent_path(), state, work)) return false;
  return writeEntry(*entry.record, work.destination / *entry.relative, state, work);
}

// Takes entries one after another until none is left, the disk is full or a stop is asked for.
void extractEntries(SharedWork& work) {
  WorkerState state;
  while (!work.shouldEnd()) {
    std::size_t index = work.next.fetch_add(1);
    if (index >= work.entries.size()) return;
    if (!extractEntry(work.entries[index], state, work) && !work.shouldEnd()) ++work.leftOut;
  }
}

// How many workers extract the entries: one for a few entries, or when two entries share a path
// (the later must win); else up to four, the largest entries taken first so that the longest
// inflations overlap the many small files.
unsigned workerCount(std::size_t entries, bool sameName) {
  if (sameName || entries < kEntriesForWorkers) return 1;
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers);
}

// How many files and folders the entries make: every folder on the way to a file counts once,
// so that the check of free inodes counts what the extraction will use.
std::uint64_t inodesNeeded(const std::vector<PlannedEntry>& entries) {
  std::unordered_set<std::string> folders;
  std::uint64_t files = 0;
  for (const auto& entry : entries) {
    if (!entry.relative) continue;
    auto folder = entry.record->isFolder ? *entry.relative : entry.relative->parent_path();
    if (!entry.record->isFolder) ++files;
    for (; !folder.empty() && folders.insert(folder.string()).second; folder = folder.parent_path()) {
    }
  }
  return files + folders.size();
}

// The sum stops at the largest value rather than wrapping round to a small one: entries that
// declare sizes near 2^64 must not add up to something that seems to fit.
std::uint64_t bytesDeclared(const std::vector<ZipEntryRecord>& records) {
  std::uint64_t declared = 0;
  for (const auto& record : records) {
    declared = record.size > UINT64_MAX - declared ? UINT64_MAX : declared + record.size;
  }
  return declared;
}

std::vector<FolderAttributes> recordedFolderAttributes(const std::vector<PlannedEntry>& entries) {
  std::vector<FolderAttributes> folders;
  for (const auto& entry : entries) {
    if (entry.relative && entry.record->isFolder) {
      folders.push_back({*entry.relative, entry.record->modified, entry.record->unixMode});
    }
  }
  return folders;
}

}  // namespace

bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  ExtractionProblem* problem, std::size_t* leftOut) {
  if (problem) *problem = ExtractionProblem::None;
  if (leftOut) *leftOut = 0;
  auto say = [&](ExtractionProblem what) {
    if (problem) *problem = what;
    return false;
  };
  ArchiveFile file(archive);
  if (!file.isOpen()) return false;
  auto records = readZipDirectory(file.fd(), file.size());
  if (!records) return false;
  // No password is ever given: a protected archive is refused before anything is written.
  if (std::any_of(records->begin(), records->end(), [](const ZipEntryRecord& r) { return r.isEncrypted(); })) {
    return say(ExtractionProblem::Encrypted);
  }
  std::vector<PlannedEntry> entries;
  std::unordered_set<std::string> names;
  bool sameName = false;
  for (const auto& record : *records) {
    auto relative = record.name ? entryRelativePath(*record.name) : std::nullopt;
    if (relative && !names.insert(relative->string()).second) sameName = true;
    entries.push_back({&record, std::move(relative)});
  }
  if (!platform::fitsOnDisk(destination, bytesDeclared(*records), inodesNeeded(entries))) {
    return say(ExtractionProblem::NoSpace);
  }
  unsigned workers = workerCount(entries.size(), sameName);
  if (workers > 1) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PlannedEntry& a, const PlannedEntry& b) { return a.record->size > b.record->size; });
  }
  SharedWork work{file, destination, entries, platform::WorkerThread::currentStopToken()};
  {
    platform::WorkerThreads helpers;
    for (unsigned i = 1; i < workers; ++i) helpers.start([&work] { extractEntries(work); });
    extractEntries(work);
    helpers.join();
  }
  if (work.stopped) return say(ExtractionProblem::Stopped);
  if (work.outOfSpace) return say(ExtractionProblem::NoSpace);
  applyFolderAttributes(destination, recordedFolderAttributes(entries));
  if (leftOut) *leftOut = work.leftOut;
  return work.leftOut == 0;
}

}  // namespace tandor::archives
