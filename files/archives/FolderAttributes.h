#pragma once
// The modes and last-change times that an archive records for its folders. They are given only
// after every file is written: writing into a folder changes its time, and a folder whose mode
// lets nobody write could not take its files.
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

namespace tandor::archives {

struct FolderAttributes {
  std::filesystem::path relative;  // below the destination
  std::optional<std::time_t> modified;
  std::optional<unsigned> mode;  // permission bits as stored
};

// Gives each folder below `destination` its attributes, the deepest first, so that a parent's
// mode never keeps its children from being reached. A mode is masked by the process's umask, so
// that a folder is never more open than both allow. Folders that are not there are passed over.
void applyFolderAttributes(const std::filesystem::path& destination, std::vector<FolderAttributes> folders);

// The process's umask, read without changing it (so that other threads never see it cleared).
unsigned processUmask();

}  // namespace tandor::archives
