#pragma once
// The files a page's file field is offered: the regular files of the file manager's Documents
// (not its folders, hidden files or the program's own records), the most recently changed first.
#include <filesystem>
#include <vector>

namespace platform {

// At most kMostOfferedDocuments of them.
inline constexpr std::size_t kMostOfferedDocuments = 12;
std::vector<std::filesystem::path> offeredDocuments();

}  // namespace platform
