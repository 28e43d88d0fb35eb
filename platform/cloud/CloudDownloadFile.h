#pragma once
// The file a cloud download is written into until it is complete, in its destination's folder:
// an unnamed file where the file system has them (so that nothing is left behind even when the
// program ends on the way), else a hidden name of this process's own beside the destination. It
// takes the destination's name only by place(), and never over anything already there.
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform {

class CloudDownloadFile {
 public:
  explicit CloudDownloadFile(std::filesystem::path destination);
  ~CloudDownloadFile();
  CloudDownloadFile(const CloudDownloadFile&) = delete;
  CloudDownloadFile& operator=(const CloudDownloadFile&) = delete;

  // False once the file could not be made or a write failed; later writes are dropped.
  bool write(std::string_view bytes);
  // Why the file could not be made or written; empty while it is fine.
  const std::error_code& failure() const { return failure_; }
  // Closes the file and gives it the destination's name. Empty on success; else why (the first
  // failed write's error, or file_exists when the name is taken), and the file is gone.
  std::error_code place();
  // The hidden name, empty for an unnamed file: what must go if the download is called off
  // before this object is destroyed.
  const std::filesystem::path& hiddenPath() const { return hidden_; }

 private:
  void discard();

  std::filesystem::path destination_;
  std::filesystem::path hidden_;
  int fd_ = -1;
  std::error_code failure_;
};

}  // namespace platform
