#include "files/providers/FolderConfinement.h"

#include <algorithm>

namespace tandor {

namespace fs = std::filesystem;

bool staysInsideFolder(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  fs::path realRoot = fs::canonical(root, ec);
  if (ec) return false;
  fs::path realPath = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto [rootEnd, pathAt] = std::mismatch(realRoot.begin(), realRoot.end(), realPath.begin(), realPath.end());
  return rootEnd == realRoot.end();
}

}  // namespace tandor
