#include "platform/cloud/CloudDownloadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/foundation/Files.h"

namespace platform {
namespace {

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

CloudDownloadFile::CloudDownloadFile(std::filesystem::path destination) : destination_(std::move(destination)) {
  std::filesystem::path folder = destination_.parent_path();
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd_ >= 0) return;
  // A file system without unnamed files: a hidden name of this process's own.
  static std::atomic<unsigned> counter{0};
  hidden_ = folder / ("." + destination_.filename().string() + ".download-" + std::to_string(::getpid()) + "-" +
                      std::to_string(++counter));
  fd_ = ::open(hidden_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    failure_ = lastError();
    hidden_.clear();
  }
}

CloudDownloadFile::~CloudDownloadFile() { discard(); }

bool CloudDownloadFile::write(std::string_view bytes) {
  while (!failure_ && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      failure_ = n < 0 ? lastError() : std::make_error_code(std::errc::no_space_on_device);
    else
      bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return !failure_;
}

std::error_code CloudDownloadFile::place() {
  if (failure_) {
    discard();
    return failure_;
  }
  std::error_code placed;
  // An unnamed file takes its name by a link through the process's view of its descriptor;
  // like the move of a hidden one, it is refused when the name is taken.
  std::string unnamed = "/proc/self/fd/" + std::to_string(fd_);
  if (hidden_.empty() && ::linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, destination_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    placed = lastError();
  }
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed && !placed) {
    placed = lastError();
    if (hidden_.empty()) ::unlink(destination_.c_str());
  }
  if (!placed && !hidden_.empty()) placed = moveWithoutReplacing(hidden_, destination_);
  if (placed) discard();
  hidden_.clear();
  return placed;
}

void CloudDownloadFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  if (!hidden_.empty()) std::filesystem::remove(hidden_, ec);
  hidden_.clear();
}

}  // namespace platform
