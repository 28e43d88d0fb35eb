#pragma once
// The token of a file in the documents folder; serialized as "localfile;<fingerprint>;<path>",
// the fingerprint being the base64 MD5 of the file followed by its size (empty for an empty
// file), the path relative to the documents folder.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/tokens/FileToken.h"

namespace tandor {

inline constexpr const char* kLocalFileTokenFormat = "localfile;%s;%s";

class LocalFileToken : public FileToken {
 public:
  // `absolutePath` inside the documents folder; a path outside it is kept whole.
  static std::shared_ptr<LocalFileToken> initWithFilePath(const std::string& absolutePath);
  // The token of a serialized form (the fingerprint is not checked); nullptr for another form.
  static std::shared_ptr<LocalFileToken> initWithSerializedToken(std::string_view serialized);

  // Relative to the documents folder, without a leading "/".
  const std::string& path() const { return path_; }

  std::string getDescriptiveName() override;
  std::string getSerializedToken() override;
  std::string getURL() override { return path_; }
  std::string getFileId() override { return path_; }
  bool canEdit() override { return true; }
  bool isLocal() override { return true; }

 private:
  // The file's absolute path.
  std::string absolutePath() const;
  explicit LocalFileToken(std::string path) : path_(std::move(path)) {}

  std::string path_;
};

}  // namespace tandor
