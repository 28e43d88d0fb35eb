#pragma once
// Whether files fit on a disk, before they are written and when a write fails.
#include <cstdint>
#include <filesystem>

namespace platform {

// Whether `bytes` more, in `files` more files, fit into the file system of `folder` (the nearest
// existing folder on the way to it): free space and free inodes both; true when they cannot be
// read (or the file system counts no inodes), so that a failing query refuses nothing.
bool fitsOnDisk(const std::filesystem::path& folder, std::uint64_t bytes, std::uint64_t files = 0);

// Whether a failed file operation's error (an errno value) means the disk is full: its space,
// its inodes or the quota; a file too large for the file system counts as no room too.
bool isOutOfSpaceError(int error);

}  // namespace platform
