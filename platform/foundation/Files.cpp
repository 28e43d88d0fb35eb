#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform {

std::optional<Data> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Data bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

namespace {
constexpr std::string_view temporaryMark = ".tmp-";

bool syncFolder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The process that was writing a leftover temporary file "<name>.tmp-<pid>-<n>", or 0 when the
// name is not of that form.
pid_t writerOfTemporaryFile(const std::string& name) {
  auto mark = name.rfind(temporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  auto rest = name.substr(mark + temporaryMark.size());
  auto dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
  if (rest.find_first_not_of("0123456789-") != std::string::npos || rest.find('-', dash + 1) != std::string::npos) {
    return 0;
  }
  return static_cast<pid_t>(std::strtol(rest.substr(0, dash).c_str(), nullptr, 10));
}

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool writeThroughTemporaryFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode, bool durable) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  auto temporary = path;
  temporary += std::string(temporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    logError("cannot write " + path.string() + ": " + std::strerror(errno));
    return false;
  }
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && durable && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) {
    logError("cannot write " + path.string() + ": " + std::strerror(errno));
    ::unlink(temporary.c_str());
    return false;
  }
  if (!durable) return true;
  // The rename itself lives in the folder: sync it too, or a power loss may undo it.
  // The file is in place either way; a folder that cannot be synced only loses that guarantee.
  if (!syncFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."))) {
    logWarning("cannot sync the folder of " + path.string() + ": " + std::strerror(errno));
  }
  return true;
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  return writeThroughTemporaryFile(path, bytes, mode, true);
}

bool replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  return writeThroughTemporaryFile(path, bytes, 0644, false);
}

bool writeFileAtomically(const std::filesystem::path& path, const Data& bytes) {
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}


void removeLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code ec;
  auto options = std::filesystem::directory_options::skip_permission_denied;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    pid_t writer = writerOfTemporaryFile(it->path().filename().string());
    // A writer that still runs (another process on the same home) is left to finish.
    if (writer > 0 && (writer == ::getpid() || !isRunning(writer))) leftovers.push_back(it->path());
  }
  for (const auto& path : leftovers) {
    if (std::filesystem::remove(path, ec)) logInfo("removed the unfinished write " + path.string());
  }
}

}  // namespace platform
