/*
 * Writes an upload to a temporary file in the destination folder and gives it its real name at the
 * end. create() checks the name and opens the file, write() appends to it, and complete() closes
 * and moves it. An open fd_ means that this object still owns an unfinished temporary file; the
 * destructor then deletes it. The first failure is kept and makes later writes do nothing.
 */
#include "cloud/wifi/UploadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/CommonUtils.h"
#include "common/DownloadFilename.h"
#include "files/providers/FileListProvider.h"
#include "platform/foundation/Files.h"

namespace tandor::wifi {

namespace {

// A full disk (or quota, or a file too large for the file system) is the sender's to know as
// such; anything else is the server's failure.
UploadFailure diskFailure(const std::string& what, int error) {
  bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
  return {full ? 507 : 500, full ? "there is not enough free space on the device" : what + ": " + std::strerror(error)};
}

}  // namespace

std::optional<std::string> UploadFile::storedName(std::string_view sentName) {
  // Both separators count, whatever system the sender uses: "C:\docs\a.txt" and "docs/a.txt" are
  // both stored as "a.txt".
  auto last = sentName.find_last_of("/\\");
  if (last != std::string_view::npos) sentName.remove_prefix(last + 1);
  if (sentName.empty() || sentName == "." || sentName == ".." || CommonUtils::isFileHidden(sentName) ||
      sentName.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(sentName);
}

std::optional<UploadFile> UploadFile::create(const std::filesystem::path& folder, std::string_view sentName,
                                             UploadFailure& failure) {
  auto name = storedName(sentName);
  if (!name) {
    failure = {400, "this is no name a file can be stored under"};
    return std::nullopt;
  }
  if (FileListProvider::isHiddenFileName(*name)) {
    failure = {403, "this name belongs to one of the browser's own files"};
    return std::nullopt;
  }
  std::error_code ec;
  // symlink_status() looks at the entry itself, so a link to a folder does not count as a folder
  // here.
  if (std::filesystem::is_directory(std::filesystem::symlink_status(folder / *name, ec))) {
    failure = {409, "a folder of this name is in the way"};
    return std::nullopt;
  }
  // The process id and the counter keep temporary names apart between processes and between
  // uploads running at once in this one, for example ".upload-4711-1" and ".upload-4711-2".
  static std::atomic<unsigned> counter{0};
  platform::createPrivateFolders(folder);
  auto temporary = folder / (".upload-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    failure = diskFailure("the file cannot be created", errno);
    return std::nullopt;
  }
  return UploadFile(temporary, folder / *name, *name, fd);
}

// The source is left with fd_ at -1. Otherwise its destructor would close the descriptor and
// delete the temporary file that now belongs to the new object.
UploadFile::UploadFile(UploadFile&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      destination_(std::move(other.destination_)),
      name_(std::move(other.name_)),
      fd_(std::exchange(other.fd_, -1)),
      failed_(other.failed_),
      failure_(std::move(other.failure_)) {}

UploadFile& UploadFile::operator=(UploadFile&& other) noexcept {
  if (this != &other) {
    // An unfinished upload held by the target is closed and deleted before its paths are
    // overwritten.
    abandon();
    temporary_ = std::move(other.temporary_);
    destination_ = std::move(other.destination_);
    name_ = std::move(other.name_);
    fd_ = std::exchange(other.fd_, -1);
    failed_ = other.failed_;
    failure_ = std::move(other.failure_);
  }
  return *this;
}

UploadFile::~UploadFile() { abandon(); }

void UploadFile::abandon() {
  // complete() sets fd_ to -1, so destroying a completed upload removes nothing.
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::remove(temporary_, ec);
}

void UploadFile::fail(const std::string& what, int error) {
  // Later errors are often consequences of the first, so the first reason is the one reported.
  if (failed_) return;
  failed_ = true;
  failure_ = diskFailure(what, error);
}

bool UploadFile::write(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    // An interrupted call is simply repeated, and after a partial write the loop goes on with the
    // remaining bytes.
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno; it is treated as a full disk, which also keeps the loop
    // from running forever.
    if (n <= 0)
      fail("the file cannot be written", n < 0 ? errno : ENOSPC);
    else
      bytes.remove_prefix(static_cast<size_t>(n));
  }
  return !failed_;
}

bool UploadFile::complete() {
  if (fd_ < 0) return false;
  // close() can report a write error that was delayed until now, so it is checked before the move.
  // fd_ is cleared either way, as the descriptor must not be closed twice.
  if (::close(fd_) != 0) fail("the file cannot be written", errno);
  fd_ = -1;
  if (!failed_) {
    // The sent name, or the first free variant of it ("NAME-2.ext"): checked and taken in one
    // step, so that a file of that name, even one made a moment before, is never replaced.
    auto folder = destination_.parent_path();
    std::string placed = name_;
    // If "a.txt" is taken, a free variant such as "a-2.txt" is tried. Should somebody take that
    // one between the look-up and the move, the move reports file_exists and the search starts
    // again.
    for (;;) {
      auto ec = platform::moveWithoutReplacing(temporary_, folder / placed);
      if (!ec) break;
      if (ec != std::errc::file_exists) {
        fail("the file cannot be moved to its name", ec.value());
        break;
      }
      placed = downloads::freeVariant(name_, [&](const std::string& candidate) {
        // Looking at the entry itself makes a dangling link count as taken, which following the
        // link would miss.
        std::error_code ignored;
        return std::filesystem::exists(std::filesystem::symlink_status(folder / candidate, ignored));
      });
    }
    if (!failed_) {
      // The variant becomes the name only after a successful move; a failed upload keeps the name
      // asked for.
      name_ = placed;
    }
  }
  std::error_code ec;
  if (failed_) std::filesystem::remove(temporary_, ec);
  return !failed_;
}

}  // namespace tandor::wifi
