/*
 * Converts between a file's path and its token. The documents prefix is cut off on the way in and
 * put back by absolutePath on each use, so a stored token does not depend on where the home folder
 * lies.
 */
#include "files/tokens/LocalFileToken.h"

#include "common/CommonUtils.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Text.h"

namespace tandor {
namespace {

std::string documentsPrefix() { return platform::AppFolders::home().string() + "/Documents/"; }

}  // namespace

std::shared_ptr<LocalFileToken> LocalFileToken::initWithFilePath(const std::string& absolutePath) {
  std::string prefix = documentsPrefix();
  // The prefix ends in "/", so a sibling such as "Documents2" is not mistaken for it.
  std::string path = absolutePath.starts_with(prefix) ? absolutePath.substr(prefix.size()) : absolutePath;
  return std::shared_ptr<LocalFileToken>(new LocalFileToken(std::move(path)));
}

std::shared_ptr<LocalFileToken> LocalFileToken::initWithSerializedToken(std::string_view serialized) {
  // "localfile", the fingerprint (base64 and digits, never ";"), then the path, which may hold ";".
  constexpr std::string_view kKind = "localfile;";
  if (!serialized.starts_with(kKind)) return nullptr;
  // In "localfile;abc12;a;b.txt" the search starts at 10 and finds the ";" at 15, leaving the path
  // "a;b.txt".
  auto pathStart = serialized.find(';', kKind.size());
  if (pathStart == std::string_view::npos) return nullptr;
  return std::shared_ptr<LocalFileToken>(new LocalFileToken(std::string(serialized.substr(pathStart + 1))));
}

std::string LocalFileToken::absolutePath() const { return path_.starts_with("/") ? path_ : documentsPrefix() + path_; }

std::string LocalFileToken::getDescriptiveName() {
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

std::string LocalFileToken::getSerializedToken() {
  // The fingerprint is computed anew on each call, so it follows changes to the file.
  return platform::text::format(kLocalFileTokenFormat, CommonUtils::MD5HashFileWithFileSize(absolutePath()).c_str(),
                                path_.c_str());
}

}  // namespace tandor
