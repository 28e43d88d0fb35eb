#pragma once
// One extracted file being written. The bytes go to a hidden temporary file beside the target,
// which replaces the target only on commit(); otherwise it is removed when this object goes.
// So a failed entry never destroys a file of the same name and never leaves a cut file behind.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/foundation/DiskSpace.h"

namespace tandor::archives {

// Why an extraction stopped short, for the caller that asks.
// NoSpace: the disk is full; Encrypted: the archive's entries are protected by a password;
// Stopped: the thread was asked to stop (the program quits).
enum class ExtractionProblem { None, NoSpace, Encrypted, Stopped };

// Whether the thread running the extraction was asked to stop: it then drops the entry it is
// writing and ends.
bool extractionStopRequested();

class ExtractedFile {
 public:
  // The mode of an entry whose archive records none.
  static constexpr unsigned kDefaultMode = 0644;

  // The file gets the permission bits `mode`, masked by the process's umask as every new file is.
  explicit ExtractedFile(std::filesystem::path target, unsigned mode = kDefaultMode);
  ~ExtractedFile();
  ExtractedFile(const ExtractedFile&) = delete;
  ExtractedFile& operator=(const ExtractedFile&) = delete;

  // False when the temporary file could not be made or a write failed.
  bool isGood() const { return fd_ >= 0 && !failed_; }
  // A block of zeros is passed over rather than written, so that it takes no room on the disk.
  bool write(const void* bytes, std::size_t count);
  // Whether the file could not be made, or a write failed, because the disk is full: the
  // extraction must stop.
  bool outOfSpace() const { return outOfSpace_; }
  // The time the file gets as its last change when committed (else the time of its writing).
  void setModified(std::optional<std::time_t> modified) { modified_ = modified; }
  // Closes the file and renames it over the target; false (and nothing replaced) on failure.
  bool commit();

 private:
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool failed_ = false;
  bool outOfSpace_ = false;
  // The last block was passed over: the file's size is set when it is committed.
  bool endsInHole_ = false;
  std::optional<std::time_t> modified_;
};

}  // namespace tandor::archives
