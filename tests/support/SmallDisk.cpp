/*
 * Mounts a tmpfs in the constructor and, only if that worked, detaches it in the destructor.
 */
#include "tests/support/SmallDisk.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

SmallDisk::SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t inodes) : folder_(folder) {
  std::error_code ec;
  // The error is left unread: a folder that cannot be made shows up as a failed mount.
  std::filesystem::create_directories(folder_, ec);
  std::string options = "size=" + std::to_string(bytes) + ",nr_inodes=" + std::to_string(inodes) + ",mode=0700";
  if (::mount("tandor-test", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
    mounted_ = true;
  } else {
    problem_ = std::string("a tmpfs cannot be mounted here (root is needed): ") + std::strerror(errno);
  }
}

SmallDisk::~SmallDisk() {
  // A lazy unmount succeeds even while files on it are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace testsupport
