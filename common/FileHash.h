#pragma once
// A file's identity from its contents and size: the base64 text of its MD5 digest followed by
// the size's low 32 bits as a signed decimal.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace tandor {

// The size part of the hash: nullopt for an empty file (size 0; a file of 2^32 bytes is not
// empty), else the low 32 bits of the size as a signed decimal.
std::optional<std::string> fileSizeText(std::uintmax_t size);

// The empty text for an empty, missing or unreadable file. The file is read in 1024-byte pieces.
std::string md5HashWithFileSize(const std::filesystem::path& path);

}  // namespace tandor
