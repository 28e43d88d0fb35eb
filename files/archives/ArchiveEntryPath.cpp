#include "files/archives/ArchiveEntryPath.h"

#include <string>

namespace tandor::archives {

bool isValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (length == 0 || c > 0xF4 || i + length > text.size()) return false;
    char32_t value = c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

std::optional<std::filesystem::path> entryRelativePath(std::string_view name) {
  if (name.empty() || !isValidUtf8(name) || name.find('\0') != std::string_view::npos) return std::nullopt;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}

bool makeEntryFolders(const std::filesystem::path& destination, const std::filesystem::path& relative) {
  std::filesystem::path folder = destination;
  for (const auto& part : relative) {
    folder /= part;
    std::error_code ec;
    auto status = std::filesystem::symlink_status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
      if (!std::filesystem::create_directory(folder, ec) && ec) return false;
    } else if (status.type() != std::filesystem::file_type::directory) {
      return false;
    }
  }
  return true;
}

}  // namespace tandor::archives
