#include "platform/web/OfferedDocuments.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/foundation/AppFolders.h"

namespace platform {

std::vector<std::filesystem::path> offeredDocuments() {
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(AppFolders::documents(), ec)) {
    const std::string name = entry.path().filename().string();
    // The program keeps its tabs, history and bookmarks here as property lists, and sets aside
    // copies it could not read as "NAME.corrupt-DATE".
    if (name.starts_with(".") || entry.path().extension() == ".plist" || name.find(".corrupt-") != std::string::npos) {
      continue;
    }
    std::error_code statError;
    if (!entry.is_regular_file(statError)) continue;
    found.emplace_back(entry.last_write_time(statError), entry.path());
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (found.size() > kMostOfferedDocuments) found.resize(kMostOfferedDocuments);
  std::vector<std::filesystem::path> paths;
  for (auto& [time, path] : found) paths.push_back(std::move(path));
  return paths;
}

}  // namespace platform
