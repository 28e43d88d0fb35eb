#pragma once
// One file being uploaded into a folder: written under a hidden temporary name, moved to its
// own name only once complete, and removed when abandoned. A file already under that name is
// never replaced: the upload takes the first free variant ("NAME-2.ext"), as downloads do.
// Names are reduced to their last part (after "/" or "\"); a name that is empty afterwards,
// hidden, one of the program's own files or that of a folder stores nothing. Every refusal and
// failure says why, with the HTTP status the sender is answered with.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tandor::wifi {

// Why a file was not stored: the HTTP status and the reason shown to the sender.
struct UploadFailure {
  int status = 0;
  std::string reason;
};

class UploadFile {
 public:
  // The name a sender gave, as stored: its last part, or nullopt when nothing may be stored.
  static std::optional<std::string> storedName(std::string_view sentName);

  // nullopt, with `failure` filled, when the name stores nothing or the file cannot be created.
  static std::optional<UploadFile> create(const std::filesystem::path& folder, std::string_view sentName,
                                          UploadFailure& failure);
  UploadFile(UploadFile&& other) noexcept;
  UploadFile& operator=(UploadFile&& other) noexcept;
  ~UploadFile();

  // The name it is stored under: the sent name's last part, or after complete() the free
  // variant it took.
  const std::string& name() const { return name_; }
  // False once a write has failed; later writes are dropped.
  bool write(std::string_view bytes);
  // Moves the file to its name or a free variant of it; false (and nothing left behind) when that
  // or a write failed.
  bool complete();
  // A write has failed: what comes after is dropped.
  bool failed() const { return failed_; }
  // Why write or complete failed.
  const UploadFailure& failure() const { return failure_; }

 private:
  UploadFile(std::filesystem::path temporary, std::filesystem::path destination, std::string name, int fd)
      : temporary_(std::move(temporary)), destination_(std::move(destination)), name_(std::move(name)), fd_(fd) {}
  void abandon();
  void fail(const std::string& what, int error);

  std::filesystem::path temporary_;
  std::filesystem::path destination_;
  std::string name_;
  int fd_ = -1;
  bool failed_ = false;
  UploadFailure failure_;
};

}  // namespace tandor::wifi
