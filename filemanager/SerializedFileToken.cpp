#include "filemanager/SerializedFileToken.h"

#include <string>

#include "cloud/box/BoxToken.h"
#include "cloud/dropbox/DropboxToken.h"
#include "cloud/google/GoogleDocsToken.h"
#include "files/tokens/LocalFileToken.h"

namespace tandor {

std::shared_ptr<FileToken> fileTokenFromSerialized(std::string_view serialized) {
  auto separator = serialized.find(';');
  if (separator == std::string_view::npos) return nullptr;
  std::string_view kind = serialized.substr(0, separator);
  std::string rest(serialized.substr(separator + 1));
  if (kind == "localfile") return LocalFileToken::initWithSerializedToken(serialized);
  // A Box token holds the path of the local copy, which names the file's format too.
  if (kind == "box") return rest.empty() ? nullptr : std::make_shared<BoxToken>(rest, rest);
  // The account path may hold the separator: the key and the secret are the last two fields.
  auto secretAt = rest.rfind(';');
  auto keyAt = secretAt == std::string::npos || secretAt == 0 ? std::string::npos : rest.rfind(';', secretAt - 1);
  if (keyAt == std::string::npos) return nullptr;
  std::string first = rest.substr(0, keyAt);
  std::string key = rest.substr(keyAt + 1, secretAt - keyAt - 1);
  std::string secret = rest.substr(secretAt + 1);
  if (kind == "dropbox") return std::make_shared<DropboxToken>(first, key, secret, first);
  if (kind == "gdocs") return std::make_shared<GoogleDocsToken>(std::string(), key, secret, first);
  return nullptr;
}

}  // namespace tandor
