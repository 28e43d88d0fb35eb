#include "platform/foundation/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"

namespace platform {

std::optional<Data> readFile(const std::filesystem::path& path, std::error_code& error, std::uint64_t largest,
                             const std::function<bool()>& keepGoing) {
  error.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
    return std::nullopt;
  }
  auto fail = [&](int code) -> std::optional<Data> {
    error = std::error_code(code, std::generic_category());
    ::close(fd);
    return std::nullopt;
  };
  Data bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    if (static_cast<std::uint64_t>(info.st_size) > largest) return fail(EFBIG);
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  std::uint8_t buffer[65536];
  for (;;) {
    if (keepGoing && !keepGoing()) return fail(ECANCELED);
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    // A file that grows while it is read, or one whose size is not known beforehand.
    if (bytes.size() + static_cast<size_t>(n) > largest) return fail(EFBIG);
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  ::close(fd);
  return bytes;
}

std::optional<Data> readFile(const std::filesystem::path& path) {
  std::error_code ignored;
  return readFile(path, ignored);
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

// The process named in "<pid>-<n>", or 0 when `stamp` is not of that form.
pid_t processOfStamp(std::string_view stamp) {
  auto dash = stamp.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  if (dash == std::string_view::npos || !digits(stamp.substr(0, dash)) || !digits(stamp.substr(dash + 1))) return 0;
  return static_cast<pid_t>(std::strtol(std::string(stamp.substr(0, dash)).c_str(), nullptr, 10));
}

// The process that was writing a leftover temporary file "<name>.tmp-<pid>-<n>", or 0 when the
// name is not of that form.
pid_t writerOfTemporaryFile(const std::string& name) {
  auto mark = name.rfind(temporaryMark);
  if (mark == std::string::npos || mark == 0) return 0;
  return processOfStamp(std::string_view(name).substr(mark + temporaryMark.size()));
}

bool isRunning(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The names of the temporary files that writes of this process have under way: a saved file read
// on one thread while another thread saves it must not take that save's temporary file for one
// that an ended write left. Each name is this process's own ("<name>.tmp-<pid>-<n>", n counting
// up), so a file of such a name that is there but not in this list is a leftover for good.
std::mutex writesUnderWayMutex;
std::set<std::string> writesUnderWay;

class WriteUnderWay {
 public:
  explicit WriteUnderWay(std::string name) : name_(std::move(name)) {
    std::lock_guard lock(writesUnderWayMutex);
    writesUnderWay.insert(name_);
  }
  ~WriteUnderWay() {
    std::lock_guard lock(writesUnderWayMutex);
    writesUnderWay.erase(name_);
  }
  WriteUnderWay(const WriteUnderWay&) = delete;
  WriteUnderWay& operator=(const WriteUnderWay&) = delete;

 private:
  std::string name_;
};

bool isWriteUnderWay(const std::string& name) {
  std::lock_guard lock(writesUnderWayMutex);
  return writesUnderWay.contains(name);
}

bool isUnfinishedWrite(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  pid_t writer = writerOfTemporaryFile(name);
  // A writer that still runs (another process on the same home, or a thread of this one) is left
  // to finish.
  if (writer <= 0) return false;
  return writer == ::getpid() ? !isWriteUnderWay(name) : !isRunning(writer);
}

void removeUnfinishedWrites(const std::vector<std::filesystem::path>& leftovers) {
  std::error_code ec;
  for (const auto& path : leftovers) {
    if (std::filesystem::remove(path, ec)) logInfo("removed the unfinished write " + path.string());
  }
}
}  // namespace

namespace {
// The files whose last write failed. Each is reported once, however often it is tried again,
// until a write of it succeeds.
std::mutex failedWritesMutex;
std::set<std::filesystem::path> failedWrites;
std::set<std::filesystem::path> unwritable;

bool isKeptUnwritten(const std::filesystem::path& path) {
  std::lock_guard lock(failedWritesMutex);
  return unwritable.contains(path.lexically_normal());
}

bool writeFailed(const std::filesystem::path& path, int error) {
  {
    std::lock_guard lock(failedWritesMutex);
    if (!failedWrites.insert(path).second) return false;
  }
  logError("cannot save " + path.string() + ": " + std::strerror(error));
  return false;
}

void writeSucceeded(const std::filesystem::path& path) {
  std::lock_guard lock(failedWritesMutex);
  if (failedWrites.erase(path)) logInfo("saved " + path.string() + " again");
}

// Where a write of `path` goes: the file itself or, when it is a symbolic link (or a chain of
// them), the file the link names, there or not, so that the link stays a link. nullopt for links
// that lead round in a loop.
std::optional<std::filesystem::path> writeTarget(const std::filesystem::path& path) {
  constexpr int kMostLinks = 40;  // as the system's own path lookup allows
  auto target = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(target, ec))) return target;
    auto named = std::filesystem::read_symlink(target, ec);
    if (ec) return target;
    target = named.is_absolute() ? named : target.parent_path() / named;
  }
  return std::nullopt;
}

// The mode and owner of the file a write replaces, given to the new file before it takes the
// old one's place: a file the person made private stays private. A new file keeps the mode it
// was created with.
void keepModeAndOwner(int fd, const std::filesystem::path& replaced) {
  struct stat old {};
  if (::stat(replaced.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) return;
  (void)::fchmod(fd, old.st_mode & 07777);
  // Only a privileged process may give a file away; others keep their own (the usual case).
  if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)::fchown(fd, old.st_uid, old.st_gid);
}

// Whether `file` is a regular file that holds exactly `bytes`. Read only when its size is that of
// `bytes`, in blocks, and left at the first block that differs.
bool holdsExactly(const std::filesystem::path& file, std::string_view bytes) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat info {};
  bool same =
      ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) == bytes.size();
  char buffer[65536];
  for (size_t offset = 0; same && offset < bytes.size();) {
    ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, bytes.size() - offset));
    if (n < 0 && errno == EINTR) continue;
    same = n > 0 && std::memcmp(buffer, bytes.data() + offset, static_cast<size_t>(n)) == 0;
    offset += n > 0 ? static_cast<size_t>(n) : 0;
  }
  ::close(fd);
  return same;
}

// Writes through a temporary file renamed over `path`; `durable` flushes the file and its folder.
// A durable write of the bytes the file already holds is left out: the program saves its state at
// several moments of a quit (the background, the end), mostly unchanged, and each write costs a
// flush to disk. Caches (not durable) are always written, since their files' times tell their age.
bool writeThroughTemporaryFile(const std::filesystem::path& path, std::string_view bytes, unsigned mode, bool durable) {
  static std::atomic<unsigned> counter{0};
  if (isKeptUnwritten(path)) return false;
  if (path.has_parent_path()) createPrivateFolders(path.parent_path());
  const auto target = writeTarget(path);
  if (!target) return writeFailed(path, ELOOP);
  if (durable && holdsExactly(*target, bytes)) {
    writeSucceeded(path);
    return true;
  }
  auto temporary = *target;
  temporary += std::string(temporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
  const WriteUnderWay underWay(temporary.filename().string());
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return writeFailed(path, errno);
  keepModeAndOwner(fd, *target);
  const char* p = bytes.data();
  size_t left = bytes.size();
  int error = 0;
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!error && durable && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temporary.c_str(), target->c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return writeFailed(path, error);
  }
  writeSucceeded(path);
  if (!durable) return true;
  // The rename itself lives in the folder: sync it too, or a power loss may undo it.
  // The file is in place either way; a folder that cannot be synced only loses that guarantee.
  if (!syncFolder(target->has_parent_path() ? target->parent_path() : std::filesystem::path("."))) {
    logWarning("cannot sync the folder of " + target->string() + ": " + std::strerror(errno));
  }
  return true;
}

}  // namespace

std::error_code moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  // File systems without that kind of rename: a hard link is refused just as atomically when the
  // name is taken, and the old name is then dropped.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return {errno, std::generic_category()};
  if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
  if (::unlink(from.c_str()) != 0) {
    std::error_code error(errno, std::generic_category());
    ::unlink(to.c_str());
    return error;
  }
  return {};
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  return writeThroughTemporaryFile(path, bytes, mode, true);
}

bool replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  return writeThroughTemporaryFile(path, bytes, kOwnerOnlyMode, false);
}

void createPrivateFolders(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.empty() || std::filesystem::is_directory(folder, ec)) return;
  if (folder.has_parent_path() && folder.parent_path() != folder) createPrivateFolders(folder.parent_path());
  ::mkdir(folder.c_str(), 0700);
}

std::vector<std::filesystem::path> filesNotSaved() {
  std::lock_guard lock(failedWritesMutex);
  std::set<std::filesystem::path> files = failedWrites;
  files.insert(unwritable.begin(), unwritable.end());
  return {files.begin(), files.end()};
}

bool keepUnwritten(const std::filesystem::path& file) {
  std::lock_guard lock(failedWritesMutex);
  return unwritable.insert(file.lexically_normal()).second;
}

bool writeFileAtomically(const std::filesystem::path& path, const Data& bytes) {
  return writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void removeUnfinishedWritesOf(const std::filesystem::path& file) {
  const std::string prefix = file.filename().string() + std::string(temporaryMark);
  std::error_code ec;
  std::vector<std::filesystem::path> leftovers;
  auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    // Only "<name>.tmp-<pid>-<n>" itself: "<name>.tmp-..." of a longer name is another file's.
    if (name.compare(0, prefix.size(), prefix) != 0 || name.find(temporaryMark, prefix.size()) != std::string::npos) {
      continue;
    }
    if (it->is_regular_file(ec) && isUnfinishedWrite(it->path())) leftovers.push_back(it->path());
  }
  removeUnfinishedWrites(leftovers);
}

bool isUnfinishedWriteName(const std::string& name) { return writerOfTemporaryFile(name) != 0; }

void removeLeftoversOfEndedProcesses(const std::filesystem::path& folder, std::string_view prefix) {
  std::error_code ec;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const auto name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    pid_t writer = processOfStamp(std::string_view(name).substr(prefix.size()));
    if (writer > 0 && writer != ::getpid() && !isRunning(writer) && it->is_regular_file(ec)) {
      leftovers.push_back(it->path());
    }
  }
  removeUnfinishedWrites(leftovers);
}

void removeLeftoverTemporaryFiles(const std::filesystem::path& folder) {
  std::error_code ec;
  auto options = std::filesystem::directory_options::skip_permission_denied;
  std::vector<std::filesystem::path> leftovers;
  for (std::filesystem::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && isUnfinishedWrite(it->path())) leftovers.push_back(it->path());
  }
  removeUnfinishedWrites(leftovers);
}

}  // namespace platform
