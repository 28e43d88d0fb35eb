/*
 * Names a downloaded Box file by the last component of url_.
 */
#include "cloud/box/BoxToken.h"

#include <filesystem>

namespace tandor {

std::string BoxToken::getDescriptiveName() { return std::filesystem::path(url_).filename().string(); }

}  // namespace tandor
