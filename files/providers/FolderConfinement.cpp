#include "files/providers/FolderConfinement.h"

#include <algorithm>
#include <vector>

namespace tandor {

namespace fs = std::filesystem;

namespace {

// The parts of `path` below `root` when `path` is written as `root` followed by plain names (no
// "." or ".."); nullopt otherwise.
std::optional<std::vector<fs::path>> plainPartsBelow(const fs::path& root, const fs::path& path) {
  auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  if (rootEnd != root.end()) return std::nullopt;
  std::vector<fs::path> parts;
  for (; pathAt != path.end(); ++pathAt) {
    if (pathAt->empty()) continue;  // the empty last part of a path ending in "/"
    if (*pathAt == "." || *pathAt == "..") return std::nullopt;
    parts.push_back(*pathAt);
  }
  return parts;
}

// The type of what `path` names when every part of it below `root` exists and none is a link:
// then the path stays inside `root` whatever `root` itself resolves to. One lstat per part below
// the root, where resolving both paths whole reads every part from the file system's root (a
// file server asks this for every request). nullopt when the quick answer does not hold.
std::optional<fs::file_type> plainTypeInside(const fs::path& root, const fs::path& path) {
  auto parts = plainPartsBelow(root, path);
  if (!parts || parts->empty()) return std::nullopt;
  fs::path walked = root;
  fs::file_type type = fs::file_type::none;
  for (const auto& part : *parts) {
    walked /= part;
    std::error_code ec;
    type = fs::symlink_status(walked, ec).type();
    if (ec || type == fs::file_type::symlink || type == fs::file_type::not_found) return std::nullopt;
  }
  return type;
}

// The full check: both paths resolved, every link followed.
bool resolvesInside(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  fs::path realRoot = fs::canonical(root, ec);
  if (ec) return false;
  fs::path realPath = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto [rootEnd, pathAt] = std::mismatch(realRoot.begin(), realRoot.end(), realPath.begin(), realPath.end());
  return rootEnd == realRoot.end();
}

}  // namespace

bool staysInsideFolder(const fs::path& root, const fs::path& path) {
  return plainTypeInside(root, path) || resolvesInside(root, path);
}

std::optional<fs::file_type> fileTypeInsideFolder(const fs::path& root, const fs::path& path) {
  if (auto type = plainTypeInside(root, path)) return type;
  if (!resolvesInside(root, path)) return std::nullopt;
  std::error_code ec;
  return fs::status(path, ec).type();
}

}  // namespace tandor
