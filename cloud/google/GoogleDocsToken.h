#pragma once
// The handle of a Google Docs document to show: the local file (or, for an OpenDocument title,
// the title itself), the access token current when it was made and the entry's resource id.
#include <filesystem>
#include <string>

#include "files/tokens/FileToken.h"

namespace tandor {

class GoogleDocsToken : public FileToken {
 public:
  GoogleDocsToken(std::string url, std::string key, std::string secret, std::string resourceID)
      : url_(std::move(url)), key_(std::move(key)), secret_(std::move(secret)), resourceID_(std::move(resourceID)) {}

  const std::string& key() const { return key_; }
  const std::string& resourceID() const { return resourceID_; }

  std::string getDescriptiveName() override { return std::filesystem::path(url_).filename().string(); }
  std::string getSerializedToken() override { return "gdocs;" + resourceID_ + ";" + key_ + ";" + secret_; }
  std::string getURL() override { return url_; }
  std::string getFileId() override { return resourceID_; }
  bool canEdit() override { return true; }
  bool isLocal() override { return false; }

 private:
  std::string url_;
  std::string key_;
  std::string secret_;
  std::string resourceID_;
};

}  // namespace tandor
