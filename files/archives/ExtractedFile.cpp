#include "files/archives/ExtractedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/WorkerThread.h"

namespace tandor::archives {

using platform::isOutOfSpaceError;

namespace {

// Blocks smaller than a page are written as they are: passing over them saves nothing.
constexpr std::size_t kSmallestHole = 4096;

bool allZeros(const char* bytes, std::size_t count) {
  return count > 0 && bytes[0] == 0 && std::memcmp(bytes, bytes + 1, count - 1) == 0;
}

}  // namespace

bool extractionStopRequested() { return platform::WorkerThread::currentThreadIsCancelled(); }

ExtractedFile::ExtractedFile(std::filesystem::path target, unsigned mode) : target_(std::move(target)) {
  // A name of this process's own, made with the file's final permissions in one call: a file per
  // entry, so every call saved counts in an archive of many small files.
  // (The process id is read once: a name that a forked child repeats is refused by O_EXCL, and the next is tried.)
  static std::atomic<std::uint64_t> counter{0};
  static const std::string process = std::to_string(::getpid());
  std::string prefix = (target_.parent_path() / ".tandor-extract-").string() + process + "-";
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    std::string name = prefix + std::to_string(counter++);
    fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777);
    if (fd_ >= 0) temporary_ = name;
    if (fd_ < 0 && errno != EEXIST) {
      outOfSpace_ = isOutOfSpaceError(errno);
      return;
    }
  }
}

ExtractedFile::~ExtractedFile() { discard(); }

bool ExtractedFile::write(const void* bytes, std::size_t count) {
  if (!isGood()) return false;
  auto* p = static_cast<const char*>(bytes);
  if (count >= kSmallestHole && allZeros(p, count)) {
    if (::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) {
      failed_ = true;
      return false;
    }
    endsInHole_ = true;
    return true;
  }
  endsInHole_ = false;
  while (count > 0) {
    ssize_t written = ::write(fd_, p, count);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed_ = true;
      // A write of nothing means no room; a file too large for the file system is no room too.
      outOfSpace_ = written == 0 || isOutOfSpaceError(errno);
      return false;
    }
    p += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

bool ExtractedFile::commit() {
  if (!isGood()) return false;
  if (endsInHole_) {
    off_t size = ::lseek(fd_, 0, SEEK_CUR);
    if (size < 0 || ::ftruncate(fd_, size) != 0) {
      outOfSpace_ = size >= 0 && isOutOfSpaceError(errno);
      failed_ = true;
      discard();
      return false;
    }
  }
  if (modified_) {
    const timespec times[2] = {{0, UTIME_OMIT}, {*modified_, 0}};
    ::futimens(fd_, times);
  }
  bool closed = ::close(fd_) == 0;
  fd_ = -1;
  if (!closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    discard();
    return false;
  }
  temporary_.clear();
  return true;
}

void ExtractedFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tandor::archives
