#include "files/archives/ZipExtraction.h"

#include <minizip/unzip.h>

#include <memory>
#include <string>
#include <vector>

#include "files/archives/ArchiveEntryPath.h"
#include "files/archives/ExtractedFile.h"

namespace tandor::archives {
namespace {

constexpr std::size_t kBlockSize = 256 * 1024;

struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};

std::optional<std::string> currentEntryName(unzFile zip) {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
  std::string name(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(zip, &info, name.data(), name.size(), nullptr, 0, nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }
  return name;
}

bool writeCurrentEntry(unzFile zip, const std::filesystem::path& target, std::vector<char>& block,
                       bool& outOfSpace) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  ExtractedFile file(target);
  bool good = file.isGood();
  while (good) {
    int count = unzReadCurrentFile(zip, block.data(), static_cast<unsigned>(block.size()));
    if (count == 0) break;
    good = count > 0 && file.write(block.data(), static_cast<std::size_t>(count));
  }
  // Closing checks the entry's CRC.
  bool intact = unzCloseCurrentFile(zip) == UNZ_OK;
  outOfSpace = file.outOfSpace();
  return good && intact && file.commit();
}

bool extractCurrentEntry(unzFile zip, const std::filesystem::path& destination, std::vector<char>& block,
                         bool& outOfSpace) {
  auto name = currentEntryName(zip);
  auto relative = name ? entryRelativePath(*name) : std::nullopt;
  if (!relative) return false;
  bool isFolder = name->back() == '/' || name->back() == '\\';
  if (isFolder) return makeEntryFolders(destination, *relative);
  if (!makeEntryFolders(destination, relative->parent_path())) return false;
  return writeCurrentEntry(zip, destination / *relative, block, outOfSpace);
}

// The sum of the sizes the entries declare; nullopt when the directory cannot be read through.
std::optional<std::uint64_t> declaredSize(unzFile zip) {
  std::uint64_t total = 0;
  int status = unzGoToFirstFile(zip);
  while (status == UNZ_OK) {
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    total += info.uncompressed_size;
    status = unzGoToNextFile(zip);
  }
  if (status != UNZ_END_OF_LIST_OF_FILE) return std::nullopt;
  return total;
}

}  // namespace

bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  ExtractionProblem* problem) {
  if (problem) *problem = ExtractionProblem::None;
  std::unique_ptr<void, ZipCloser> zip(unzOpen64(archive.c_str()));
  if (!zip) return false;
  auto declared = declaredSize(zip.get());
  if (!declared) return false;
  if (!fitsOnDisk(destination, *declared)) {
    if (problem) *problem = ExtractionProblem::NoSpace;
    return false;
  }
  std::vector<char> block(kBlockSize);
  bool allWritten = true;
  int status = unzGoToFirstFile(zip.get());
  while (status == UNZ_OK) {
    bool outOfSpace = false;
    allWritten = extractCurrentEntry(zip.get(), destination, block, outOfSpace) && allWritten;
    if (outOfSpace) {
      if (problem) *problem = ExtractionProblem::NoSpace;
      return false;
    }
    status = unzGoToNextFile(zip.get());
  }
  return status == UNZ_END_OF_LIST_OF_FILE && allWritten;
}

}  // namespace tandor::archives
