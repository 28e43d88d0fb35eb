#include "cloud/wifi/UploadFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "common/CommonUtils.h"

namespace tandor::wifi {

std::optional<std::string> UploadFile::storedName(std::string_view sentName) {
  auto last = sentName.find_last_of("/\\");
  if (last != std::string_view::npos) sentName.remove_prefix(last + 1);
  if (sentName.empty() || sentName == "." || sentName == ".." || CommonUtils::isFileHidden(sentName) ||
      sentName.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(sentName);
}

std::optional<UploadFile> UploadFile::create(const std::filesystem::path& folder, std::string_view sentName) {
  auto name = storedName(sentName);
  if (!name) return std::nullopt;
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  auto temporary = folder / (".upload-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::nullopt;
  return UploadFile(temporary, folder / *name, *name, fd);
}

UploadFile::UploadFile(UploadFile&& other) noexcept
    : temporary_(std::move(other.temporary_)), destination_(std::move(other.destination_)),
      name_(std::move(other.name_)), fd_(std::exchange(other.fd_, -1)), failed_(other.failed_) {}

UploadFile& UploadFile::operator=(UploadFile&& other) noexcept {
  if (this != &other) {
    abandon();
    temporary_ = std::move(other.temporary_);
    destination_ = std::move(other.destination_);
    name_ = std::move(other.name_);
    fd_ = std::exchange(other.fd_, -1);
    failed_ = other.failed_;
  }
  return *this;
}

UploadFile::~UploadFile() { abandon(); }

void UploadFile::abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  std::error_code ec;
  std::filesystem::remove(temporary_, ec);
}

bool UploadFile::write(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) failed_ = true;
    else bytes.remove_prefix(static_cast<size_t>(n));
  }
  return !failed_;
}

bool UploadFile::complete() {
  if (fd_ < 0) return false;
  bool ok = ::close(fd_) == 0 && !failed_;
  fd_ = -1;
  std::error_code ec;
  if (ok) std::filesystem::rename(temporary_, destination_, ec);
  if (!ok || ec) {
    std::filesystem::remove(temporary_, ec);
    return false;
  }
  return true;
}

}  // namespace tandor::wifi
