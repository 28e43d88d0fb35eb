#pragma once
// Where an archive entry may go: its name turned into a path inside the destination folder.
// Archives come from anywhere, so a name that would leave the folder is refused, never reduced.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace tandor::archives {

// The most parts (folders and the file's own name) of an entry's path. Every folder on the way
// is checked and made from the destination down, so that the cost of an entry grows with the
// square of its depth: a hostile archive of entries thousands of folders deep took minutes.
inline constexpr std::size_t kMostEntryPathParts = 128;

// The entry's path relative to the destination, its parts split at "/" and "\" ("." and empty
// parts dropped). The name is UTF-8, decoded by its archive's rules (ArchiveEntryName.h).
// nullopt for a name that is not valid UTF-8, has a ".." part, begins with a
// separator or a drive prefix ("C:"), holds a NUL, names nothing, or has more parts than
// kMostEntryPathParts.
std::optional<std::filesystem::path> entryRelativePath(std::string_view name);

// Whether the name stands for the destination folder itself ("./", "."): an entry of that name is
// nothing to extract.
bool namesDestinationItself(std::string_view name);

// Makes the folders of `relative` below `destination` (which exists), refusing to pass through
// anything that is not a real folder (a file, or a symbolic link that could point elsewhere).
// `outOfSpace` (when given) says whether a folder could not be made because the disk is full.
bool makeEntryFolders(const std::filesystem::path& destination, const std::filesystem::path& relative,
                      bool* outOfSpace = nullptr);

}  // namespace tandor::archives
