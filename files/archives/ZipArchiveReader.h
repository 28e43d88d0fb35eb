#pragma once
// Opens a zip archive for minizip through read windows of its own: reads are served from a few
// large buffers filled by pread, and seeks only move a position. minizip's own file access seeks
// and reads a few bytes at a time for every entry, two system calls per field; through the
// windows an archive of many small entries is read in a few large reads.
#include <minizip/unzip.h>

#include <filesystem>
#include <memory>

namespace tandor::archives {

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};
using ZipHandle = std::unique_ptr<void, ZipCloser>;

// The archive opened for reading; empty when it cannot be opened or is no zip archive.
ZipHandle openZipArchive(const std::filesystem::path& archive);

}  // namespace tandor::archives
