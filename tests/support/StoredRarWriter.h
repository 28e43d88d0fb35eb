#pragma once
// Writes RAR 4 archives whose entries are stored (not compressed), for the extraction tests and
// the benchmark: files, folders, empty files, any names (non-ASCII names are written as UTF-8
// with the Unicode flag, or unmarked), each dated 2020-01-01 00:00 local time, and volume sets
// ("x.part1.rar", "x.part2.rar"...) that split entries across parts.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct RarEntry {
  std::string name;  // as stored; "/" or "\" separates folders
  std::string data;
  bool directory = false;
  // A non-ASCII name is marked as Unicode (its bytes UTF-8); unmarked, its bytes are stored as
  // they are, as makers on DOS and Windows stored names in their code page.
  bool markedUnicode = true;
};

// One archive at `path`.
void writeStoredRar(const std::filesystem::path& path, const std::vector<RarEntry>& entries);

// A volume set of parts holding at most `partDataSize` bytes of entry data each, named after
// `firstPartPath` ("x.part1.rar"); answers the parts' paths in order.
std::vector<std::filesystem::path> writeStoredRarVolumes(const std::filesystem::path& firstPartPath,
                                                         const std::vector<RarEntry>& entries,
                                                         std::size_t partDataSize);

}  // namespace testsupport
