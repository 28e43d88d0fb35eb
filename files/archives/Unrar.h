#pragma once
// RAR extraction over the RAR library's calls (RarArchive). Class-level operations only.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "files/archives/ExtractedFile.h"

namespace tandor {

class Unrar {
 public:
  Unrar() = delete;

  // Extracts the whole archive into the folder `destPath` in one pass: entries in sub-folders
  // get their folders, empty files and folders are made, existing files are replaced. True
  // only when the archive held entries and every one was written; an entry that is damaged (its
  // data disagreeing with the size it declares too), or whose name would leave the folder or
  // cannot be read, is left out and makes the answer false.
  // A full disk ends the extraction at once, its entry's partial file removed, with `problem`
  // (when given) set to NoSpace. A stop request of the worker thread (the program quits) drops
  // the entry being written and ends the extraction, with `problem` set to Stopped.
  // `leftOut` (when given) counts the entries left out.
  static bool unRARDestPath(const std::string& archivePath, const std::string& destPath,
                            archives::ExtractionProblem* problem = nullptr, std::size_t* leftOut = nullptr);
  // The names of the archive's entries (those readable as text) in order, or nullopt when the
  // archive cannot be opened or read through.
  static std::optional<std::vector<std::string>> unrarListFiles(const std::string& archivePath);

  // The data callback: writes each block handed over to the ExtractedFile in `userData`;
  // answers -1, which stops the entry, when a write fails.
  static int callbackFunction(unsigned message, void* userData, std::intptr_t parameter1, std::intptr_t parameter2);
};

}  // namespace tandor
