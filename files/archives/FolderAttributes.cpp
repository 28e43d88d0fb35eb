/*
 * Gives extracted folders their recorded times and modes in one pass, after sorting them by depth
 * and reading the umask once.
 */
#include "files/archives/FolderAttributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>

namespace tandor::archives {

unsigned processUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The value is octal: "0022" after the label is read as 022, the tab before it being skipped.
    if (line.starts_with("Umask:")) return static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
  }
  // Without such a line the customary mask is assumed.
  return 022;
}

void applyFolderAttributes(const std::filesystem::path& destination, std::vector<FolderAttributes> folders) {
  if (folders.empty()) return;
  auto depth = [](const FolderAttributes& folder) {
    // Counts path parts: "a/b" is 2 and comes before "a", which is 1.
    return std::distance(folder.relative.begin(), folder.relative.end());
  };
  std::stable_sort(folders.begin(), folders.end(),
                   [&](const FolderAttributes& a, const FolderAttributes& b) { return depth(a) > depth(b); });
  const unsigned umask = processUmask();
  for (const auto& folder : folders) {
    auto path = destination / folder.relative;
    struct stat info {};
    // Never through a link: the archive made folders only.
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
    if (folder.modified) {
      const timespec times[2] = {{0, UTIME_OMIT}, {*folder.modified, 0}};
      ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    // A stored 0777 under a umask of 022 becomes 0755; bits such as setuid are dropped.
    if (folder.mode) ::chmod(path.c_str(), *folder.mode & ~umask & 0777);
  }
}

}  // namespace tandor::archives
