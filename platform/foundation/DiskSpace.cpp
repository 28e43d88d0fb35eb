/*
 * Asks statvfs about the nearest existing ancestor of a folder, and sorts errno values into out of
 * space or not.
 */
#include "platform/foundation/DiskSpace.h"

#include <sys/statvfs.h>

#include <cerrno>

namespace platform {

bool fitsOnDisk(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files) {
  std::filesystem::path existing = folder;
  std::error_code ec;
  while (!existing.empty() && !std::filesystem::exists(existing, ec)) existing = existing.parent_path();
  struct statvfs info {};
  if (existing.empty() || ::statvfs(existing.c_str(), &info) != 0) return true;
  if (info.f_files != 0 && files > info.f_favail) return false;
  // Widened before multiplying; 1000 available blocks of 4096 bytes admit up to 4096000 bytes.
  return bytes <= static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

bool isOutOfSpaceError(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

}  // namespace platform
