/*
 * Extracts or lists a RAR archive in one forward pass over its entries. After each header is read,
 * the entry is either skipped or tested, and testing sends its data block by block through the
 * callback into an ExtractedFile. One bad entry does not end the extraction, while a full disk, a
 * stop request or an unreadable header does.
 */
#include "files/archives/Unrar.h"

#include <filesystem>

#include "files/archives/ArchiveEntryPath.h"
#include "files/archives/ExtractedFile.h"
#include "files/archives/RarArchive.h"

namespace tandor {

using archives::ExtractedFile;
using archives::RarArchive;
using archives::RarHeader;

namespace {

// Writes the current entry's data to `target` through the data callback.
bool writeEntry(RarArchive& rar, const RarHeader& header, const std::filesystem::path& target,
                bool* outOfSpace = nullptr) {
  // The modification time is handed over before any data is written.
  ExtractedFile file(target);
  file.setModified(header.modified);
  if (!file.isGood()) {
    if (outOfSpace) *outOfSpace = file.outOfSpace();
    // The entry's data is passed over even though nothing is written, so that the caller can go on
    // to the next header.
    rar.processFile(RarArchive::Operation::Skip);
    return false;
  }
  rar.setCallback(&Unrar::callbackFunction, &file);
  bool processed = rar.processFile(RarArchive::Operation::Test) == RarArchive::Status::Success;
  // The callback holds a pointer to the local `file`, so it is cleared before that object goes.
  rar.setCallback(nullptr, nullptr);
  if (outOfSpace) *outOfSpace = file.outOfSpace();
  // The file is committed only after the whole entry tested well; damaged, cut or stopped data
  // never gets that far.
  return processed && file.commit();
}

// Extracts the entry whose header was just read into `destination`; false when it was left out.
bool extractEntry(RarArchive& rar, const RarHeader& header, const std::filesystem::path& destination,
                  bool& outOfSpace) {
  // A folder entry standing for the destination itself needs nothing made and counts as written,
  // not as left out.
  if (header.isDirectory && header.fileName && archives::namesDestinationItself(*header.fileName)) {
    rar.processFile(RarArchive::Operation::Skip);
    return true;
  }
  auto relative = header.fileName ? archives::entryRelativePath(*header.fileName) : std::nullopt;
  // Entries that are neither folder nor regular file are left out, as are those without a usable
  // relative path.
  if (!relative || !(header.isDirectory || header.isRegularFile)) {
    rar.processFile(RarArchive::Operation::Skip);
    return false;
  }
  if (header.isDirectory) {
    rar.processFile(RarArchive::Operation::Skip);
    return archives::makeEntryFolders(destination, *relative, &outOfSpace);
  }
  // For "a/b.txt" this makes "a", so a file does not depend on the archive having an entry for its
  // folder.
  if (!archives::makeEntryFolders(destination, relative->parent_path(), &outOfSpace)) {
    rar.processFile(RarArchive::Operation::Skip);
    return false;
  }
  return writeEntry(rar, header, destination / *relative, &outOfSpace);
}

}  // namespace

int Unrar::callbackFunction(unsigned message, void* userData, std::intptr_t parameter1, std::intptr_t parameter2) {
  if (message != RarArchive::kProcessData) return 0;
  // A stop request (the program quits) drops the entry being written.
  if (archives::extractionStopRequested()) return -1;
  auto* file = static_cast<ExtractedFile*>(userData);
  bool written = file->write(reinterpret_cast<const void*>(parameter1), static_cast<std::size_t>(parameter2));
  return written ? 0 : -1;
}

bool Unrar::unRARDestPath(const std::string& archivePath, const std::string& destPath,
                          archives::ExtractionProblem* problem, std::size_t* leftOut) {
  if (problem) *problem = archives::ExtractionProblem::None;
  if (leftOut) *leftOut = 0;
  auto rar = RarArchive::open(archivePath);
  if (!rar) return false;
  std::filesystem::path destination(destPath);
  bool allWritten = true;
  int entries = 0;
  RarHeader header;
  for (;;) {
    // A stop during an entry makes the callback answer -1, so that entry fails first and the
    // request is then reported here on the next pass.
    if (archives::extractionStopRequested()) {
      if (problem) *problem = archives::ExtractionProblem::Stopped;
      return false;
    }
    auto status = rar->readHeader(header);
    if (status == RarArchive::Status::EndArchive) break;
    if (status != RarArchive::Status::Success) return false;
    ++entries;
    bool outOfSpace = false;
    bool written = extractEntry(*rar, header, destination, outOfSpace);
    // One failure sticks: if the second of three entries is damaged, the third is still extracted,
    // `leftOut` is 1 and the answer is false.
    allWritten = written && allWritten;
    if (!written && !outOfSpace && leftOut) ++*leftOut;
    if (outOfSpace) {
      if (problem) *problem = archives::ExtractionProblem::NoSpace;
      return false;
    }
  }
  return entries > 0 && allWritten;
}

std::optional<std::vector<std::string>> Unrar::unrarListFiles(const std::string& archivePath) {
  auto rar = RarArchive::open(archivePath);
  if (!rar) return std::nullopt;
  std::vector<std::string> names;
  RarHeader header;
  while (rar->readHeader(header) == RarArchive::Status::Success) {
    if (header.fileName) names.push_back(*header.fileName);
    if (rar->processFile(RarArchive::Operation::Skip) != RarArchive::Status::Success) return std::nullopt;
  }
  return names;
}

}  // namespace tandor
