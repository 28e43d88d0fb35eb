/*
 * Names a token by whatever follows the last slash in its path.
 */
#include "cloud/dropbox/DropboxToken.h"

namespace tandor {

std::string DropboxToken::getDescriptiveName() {
  auto slash = path_.rfind('/');
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

}  // namespace tandor
