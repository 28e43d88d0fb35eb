#pragma once
// The handle of a Dropbox file: its path in the account, the account's access token and secret,
// and the address to read it from (a streamable web address, or the account path of a new
// document). Nothing is downloaded for it.
#include <string>

#include "files/tokens/FileToken.h"

namespace tandor {

class DropboxToken : public FileToken {
 public:
  DropboxToken(std::string path, std::string key, std::string secret, std::string url)
      : path_(std::move(path)), key_(std::move(key)), secret_(std::move(secret)), url_(std::move(url)) {}

  const std::string& path() const { return path_; }
  const std::string& key() const { return key_; }
  const std::string& secret() const { return secret_; }
  const std::string& url() const { return url_; }

  std::string getDescriptiveName() override;
  std::string getSerializedToken() override { return "dropbox;" + path_ + ";" + key_ + ";" + secret_; }
  std::string getURL() override { return url_; }
  std::string getFileId() override { return path_; }
  bool canEdit() override { return true; }
  bool isLocal() override { return false; }

 private:
  std::string path_;
  std::string key_;
  std::string secret_;
  std::string url_;
};

}  // namespace tandor
