#pragma once
// Reads a multipart/form-data body as it arrives, piece by piece, cut anywhere: each part with a
// quoted file name is written to a file of that name in the folder (see UploadFile), other
// fields and parts with an empty file name (a form sent without a file) are skipped. Files that
// were refused or failed are kept with the reason. Only the current part's header lines and a delimiter's length of
// bytes are held in memory.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/wifi/UploadFile.h"

namespace tandor::wifi {

class MultipartUploadParser {
 public:
  // The boundary parameter of a "multipart/form-data" Content-Type (quotes removed).
  static std::optional<std::string> boundaryFromContentType(std::string_view contentType);
  // The quoted filename parameter of a Content-Disposition header line; nullopt without one.
  static std::optional<std::string> fileNameFromDisposition(std::string_view line);

  MultipartUploadParser(const std::string& boundary, std::filesystem::path folder);

  void feed(std::string_view piece);
  // Whether the closing delimiter was read.
  bool isComplete() const { return state_ == State::Done; }
  // The names of the files stored so far, in order.
  const std::vector<std::string>& storedFiles() const { return stored_; }
  // The files sent but not stored (as sent, with why), in order; a part cut off by the end of
  // the body among them, and the part being written once a write of it failed.
  struct FailedFile {
    std::string name;
    UploadFailure failure;
  };
  std::vector<FailedFile> failedFiles() const;

 private:
  enum class State { Delimiter, AfterDelimiter, Headers, Body, Done, Broken };
  static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;

  void startPart(std::string_view headers);
  void endPart();

  std::string delimiter_;  // CR LF "--" boundary
  std::filesystem::path folder_;
  State state_ = State::Delimiter;
  std::string pending_;
  std::optional<UploadFile> file_;
  std::vector<std::string> stored_;
  std::vector<FailedFile> failed_;
};

}  // namespace tandor::wifi
