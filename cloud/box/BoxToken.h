#pragma once
// The handle of a Box file downloaded for display: the local copy's path, and the folder key of
// the provider that fetched it.
#include <string>

#include "files/tokens/FileToken.h"

namespace tandor {

class BoxToken : public FileToken {
 public:
  BoxToken(std::string path, std::string url) : path_(std::move(path)), url_(std::move(url)) {}

  const std::string& path() const { return path_; }
  const std::string& url() const { return url_; }

  std::string getDescriptiveName() override;
  std::string getSerializedToken() override { return "box;" + path_; }
  std::string getURL() override { return url_; }
  std::string getFileId() override { return {}; }
  bool canEdit() override { return true; }
  bool isLocal() override { return false; }

 private:
  std::string path_;
  std::string url_;
};

}  // namespace tandor
