#pragma once
// Where an archive entry may go: its name turned into a path inside the destination folder.
// Archives come from anywhere, so a name that would leave the folder is refused, never reduced.
#include <filesystem>
#include <optional>
#include <string_view>

namespace tandor::archives {

// The entry's path relative to the destination, its parts split at "/" and "\" ("." and empty
// parts dropped). nullopt for a name that is not valid UTF-8, has a ".." part, begins with a
// separator or a drive prefix ("C:"), holds a NUL, or names nothing.
std::optional<std::filesystem::path> entryRelativePath(std::string_view name);

// Makes the folders of `relative` below `destination` (which exists), refusing to pass through
// anything that is not a real folder (a file, or a symbolic link that could point elsewhere).
bool makeEntryFolders(const std::filesystem::path& destination, const std::filesystem::path& relative);

}  // namespace tandor::archives
