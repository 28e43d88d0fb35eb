#pragma once
// Whether a path, once its links are followed, is still inside a folder: a link in the documents
// folder must not lead the file lists or the Wi-Fi transfer server out of it.
#include <filesystem>

namespace tandor {

// True when `path` with every link resolved is `root` (links resolved) or lies below it; false
// when it leads elsewhere or cannot be resolved (a link loop, say). A path that does not exist
// yet is judged by its existing part.
bool staysInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path);

}  // namespace tandor
