// Archives opened from the file manager: the input (after a first byte that picks RAR, zip or
// gzip) is saved as an archive in a temporary folder and extracted beside itself by the
// extraction workers. Nothing may be written outside that folder, no link may be made, and the
// folder is removed after each input. The folder is in memory (/dev/shm) where there is one, so
// that the disk does not set the pace, and each file written is limited to 1 MiB, so that a
// small input that inflates to a large file costs little time and space; a write beyond fails
// like one to a full disk, which the extraction must handle too.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/archives/ArchiveExtraction.h"
#include "fuzz/FuzzInput.h"

namespace {
namespace fs = std::filesystem;
using tandor::archives::ArchiveKind;

void limitFileSize() {
  static const bool limited = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1 << 20, 1 << 20};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }();
  if (!limited) std::abort();
}

// A folder in memory when the system has one, else the temporary folder.
const fs::path& scratchFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                               : fs::temp_directory_path();
  }();
  return folder;
}

// Every path below `folder` stays below it and is a file or a folder.
void checkInside(const fs::path& folder) {
  const auto root = fs::canonical(folder);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_symlink() || !(entry.is_regular_file() || entry.is_directory())) std::abort();
    const auto path = fs::canonical(entry.path());
    if (std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first != root.end()) std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  limitFileSize();
  fuzzing::FuzzInput input(data, size);
  static const ArchiveKind kinds[] = {ArchiveKind::Rar, ArchiveKind::Zip, ArchiveKind::Gzip};
  static const char* const titles[] = {"input.rar", "input.zip", "input.gz"};
  const std::size_t which = input.byte() % 3;
  const auto bytes = input.rest();

  std::string pattern = (scratchFolder() / "archive-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  const fs::path folder = pattern;
  std::ofstream(folder / titles[which], std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  const auto job = tandor::archives::makeExtractionJob(kinds[which], folder.string(), titles[which]);
  const auto result = tandor::archives::extractInBackground(job);
  if (result.title.empty() || result.message.empty()) std::abort();
  checkInside(folder);
  fs::remove_all(folder);
  return 0;
}
