// Archives opened from the file manager: the input (after a first byte that picks RAR, zip or
// gzip) is saved as an archive in a temporary folder and extracted beside itself by the
// extraction workers. Nothing may be written outside that folder, no link may be made, and the
// folder is removed after each input. Each file written is limited to 4 MiB, so that a small
// input that inflates to a large file cannot fill the disk; a write beyond fails like a full one.
#include <sys/resource.h>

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
    rlimit limit{4 << 20, 4 << 20};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }();
  if (!limited) std::abort();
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

  std::string pattern = (fs::temp_directory_path() / "archive-XXXXXX").string();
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
