#pragma once
// One extracted file being written. The bytes go to a hidden temporary file beside the target,
// which replaces the target only on commit(); otherwise it is removed when this object goes.
// So a failed entry never destroys a file of the same name and never leaves a cut file behind.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace tandor::archives {

// Why an extraction stopped short, for the caller that asks.
// NoSpace: the disk is full; Encrypted: the archive's entries are protected by a password.
enum class ExtractionProblem { None, NoSpace, Encrypted };

// Whether `bytes` more fit into the file system of `folder` (the nearest existing folder on the
// way to it); true when the free space cannot be read, so that a failing query refuses nothing.
bool fitsOnDisk(const std::filesystem::path& folder, std::uint64_t bytes);

class ExtractedFile {
 public:
  explicit ExtractedFile(std::filesystem::path target);
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  // False when the temporary file could not be made or a write failed.
  bool isGood() const { return fd_ >= 0 && !failed_; }
  bool write(const void* bytes, std::size_t count);
  // Whether a write failed because the disk (or the quota) is full: the extraction must stop.
  bool outOfSpace() const { return outOfSpace_; }
  // Closes the file and renames it over the target; false (and nothing replaced) on failure.
  bool commit();

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool failed_ = false;
  bool outOfSpace_ = false;
};

}  // namespace tandor::archives
