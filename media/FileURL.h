#pragma once
// File URLs of local paths: "file://" and the path with each byte outside the unreserved set
// and "/" percent-escaped.
#include <string>

namespace tandor {

std::string fileURL(const std::string& path);

}  // namespace tandor
