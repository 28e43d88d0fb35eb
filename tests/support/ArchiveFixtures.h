#pragma once
// Zip and gzip files made at test time (minizip, zlib), and a look at what a folder holds.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
  std::string name;  // as stored; a name ending in "/" is a folder
  std::string data;
};

// Deflated entries; names are flagged as UTF-8.
void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);
// One gzip member of `data`.
std::string gzipBytes(const std::string& data);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);
std::string readBytes(const std::filesystem::path& path);

// Every file and folder below `folder`: relative path to contents ("/" for folders).
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

}  // namespace testsupport
