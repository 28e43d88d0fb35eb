#pragma once
// File URLs of local paths ("file://" and the path with each byte outside the unreserved set
// and "/" percent-escaped), and back.
#include <optional>
#include <string>

namespace tandor {

std::string fileURL(const std::string& path);
// The path of a "file://" URL; nullopt for another scheme or a broken escape.
std::optional<std::string> pathOfFileURL(const std::string& url);

}  // namespace tandor
