#include "files/providers/CopyIntoPlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/foundation/Files.h"
#include "platform/foundation/WorkerThread.h"

namespace tandor {

namespace fs = std::filesystem;

namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

// The most a step of the copy moves: a stop request waits for one step at most.
constexpr std::size_t kBlockBytes = 4 << 20;
constexpr std::size_t kBufferBytes = 256 << 10;

// A copy on a worker thread that was asked to stop (the program quits) ends between two blocks.
bool stopRequested() { return platform::WorkerThread::currentThreadIsCancelled(); }

// The bytes of the regular file `from` into the new file `to`, with its permissions; a failed
// read or write (a full disk included) answers its own error.
std::error_code copyFileBytes(const fs::path& from, const fs::path& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return lastError();
  struct stat info {};
  ::fstat(in, &info);
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777);
  if (out < 0) {
    auto error = lastError();
    ::close(in);
    return error;
  }
  std::error_code error;
  std::vector<char> buffer;
  // In the kernel while the file systems allow it (nothing passes through this process, and a
  // file system that shares blocks shares them), else through a buffer.
  bool inKernel = true;
  for (;;) {
    if (stopRequested()) {
      error = std::make_error_code(std::errc::operation_canceled);
      break;
    }
    if (inKernel) {
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kBlockBytes, 0);
      if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
        inKernel = false;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = lastError();
      if (n <= 0) break;
      continue;
    }
    if (buffer.empty()) buffer.resize(kBufferBytes);
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = lastError();
    if (n <= 0) break;
    for (ssize_t done = 0; done < n && !error;) {
      ssize_t written = ::write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0)
        error = written < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
      else
        done += written;
    }
    if (error) break;
  }
  if (::close(out) != 0 && !error) error = lastError();
  ::close(in);
  return error;
}

// `from` (a file, a link or a folder with everything below it) to the new path `to`; links are
// copied as links, never followed.
std::error_code copyEntry(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  auto type = fs::symlink_status(from, ec).type();
  if (ec) return ec;
  if (type == fs::file_type::symlink) {
    fs::copy_symlink(from, to, ec);
    return ec;
  }
  if (type != fs::file_type::directory) return copyFileBytes(from, to);
  if (!fs::create_directory(to, ec) && !ec) ec = std::make_error_code(std::errc::file_exists);
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    if (stopRequested()) return std::make_error_code(std::errc::operation_canceled);
    ec = copyEntry(it->path(), to / it->path().filename());
    if (ec) break;
  }
  return ec;
}

}  // namespace

std::error_code copyIntoPlace(const fs::path& source, const fs::path& destination) {
  static std::atomic<unsigned> counter{0};
  fs::path temporary = destination.parent_path() / ("." + destination.filename().string() + ".copy-" +
                                                    std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::error_code ec = copyEntry(source, temporary);
  if (!ec) ec = platform::moveWithoutReplacing(temporary, destination);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
  }
  return ec;
}

}  // namespace tandor
