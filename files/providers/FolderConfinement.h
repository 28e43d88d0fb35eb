#pragma once
// Whether a path, once its links are followed, is still inside a folder: a link in the documents
// folder must not lead the file lists or the Wi-Fi transfer server out of it.
#include <filesystem>
#include <optional>

namespace tandor {

// True when `path` with every link resolved is `root` (links resolved) or lies below it; false
// when it leads elsewhere or cannot be resolved (a link loop, say). A path that does not exist
// yet is judged by its existing part.
bool staysInsideFolder(const std::filesystem::path& root, const std::filesystem::path& path);

// The type of what `path` leads to (links followed; not_found when nothing is there) when it
// stays inside `root` as above; nullopt when it leads elsewhere.
std::optional<std::filesystem::file_type> fileTypeInsideFolder(const std::filesystem::path& root,
                                                               const std::filesystem::path& path);

}  // namespace tandor
