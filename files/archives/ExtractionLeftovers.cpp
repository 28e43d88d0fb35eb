/*
 * Walks a folder tree and deletes extraction temporaries, judging each by the process id in its
 * name. The first error of the walk ends it silently, so some may remain.
 */
#include "files/archives/ExtractionLeftovers.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {
namespace {

// Must stay the same as the prefix that ExtractedFile's constructor writes.
constexpr std::string_view kPrefix = ".tandor-extract-";

// Whether the name is an extraction temporary written by a process that no longer runs.
bool isAbandoned(std::string_view name) {
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  // "123-4" gives 123, stopping at the "-". Zero and negative numbers are refused because kill()
  // takes them as process groups.
  if (error != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '-' || pid <= 0) {
    return false;
  }
  if (pid == ::getpid()) return false;
  // Signal 0 only asks whether the process exists. EPERM means that it does, under another user,
  // so only ESRCH counts.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

void removeAbandonedExtractionFiles(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    if (extractionStopRequested()) return;
    std::error_code ignored;
    if (it->is_regular_file(ignored) && !it->is_symlink(ignored) && isAbandoned(it->path().filename().native())) {
      fs::remove(it->path(), ignored);
    }
  }
}

}  // namespace tandor::archives
