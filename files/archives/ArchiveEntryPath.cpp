/*
 * Turns an archive entry's name into a relative path and makes the folders that the path needs.
 * The name is judged purely as text, before the disk is touched. The disk is looked at only when
 * folders are made, one level at a time, so that each level is known to be a real folder before
 * the next is added to it.
 */
#include "files/archives/ArchiveEntryPath.h"

#include <string>

#include "platform/foundation/DiskSpace.h"
#include "platform/foundation/Text.h"

namespace tandor::archives {

std::optional<std::filesystem::path> entryRelativePath(std::string_view name) {
  if (name.empty() || !platform::text::isValidUtf8(name) || name.find('\0') != std::string_view::npos)
    return std::nullopt;
  if (name.front() == '/' || name.front() == '\\') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    return std::nullopt;
  }
  std::filesystem::path relative;
  std::size_t parts = 0;
  std::size_t start = 0;
  // The `<=` allows a last, empty part after a closing separator: "a//b/" splits into "a", "", "b"
  // and "", which gives a/b.
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (++parts > kMostEntryPathParts) return std::nullopt;
      relative /= std::string(part);
    }
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}

bool namesDestinationItself(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return false;
  // The second test keeps ".." and "../" out, which the first alone would accept.
  return name.find_first_not_of("./\\") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool makeEntryFolders(const std::filesystem::path& destination, const std::filesystem::path& relative,
                      bool* outOfSpace) {
  std::filesystem::path folder = destination;
  for (const auto& part : relative) {
    folder /= part;
    std::error_code ec;
    auto status = std::filesystem::symlink_status(folder, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
      // No error with a false answer means that the folder appeared since the check, which is
      // fine.
      if (!std::filesystem::create_directory(folder, ec) && ec) {
        if (outOfSpace) *outOfSpace = platform::isOutOfSpaceError(ec.value());
        return false;
      }
    } else if (status.type() != std::filesystem::file_type::directory) {
      return false;
    }
  }
  return true;
}

}  // namespace tandor::archives
