#pragma once
// A small file system of its own (a tmpfs of a few megabytes and inodes) mounted on a folder for
// one test, so that a full disk is a real one; unmounted when the object goes. Mounting needs
// root: without it, or where the system refuses the mount, `mounted()` is false and the test
// says why it skips.
#include <cstdint>
#include <filesystem>
#include <string>

namespace testsupport {

class SmallDisk {
 public:
  // Mounts on `folder` (made when missing) a file system of `bytes` and at most `inodes` files.
  SmallDisk(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t inodes = 1000);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  // Why it is not mounted.
  const std::string& problem() const { return problem_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string problem_;
};

}  // namespace testsupport
