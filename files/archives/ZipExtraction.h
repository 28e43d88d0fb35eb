#pragma once
// Extracts a zip archive into a folder: every entry to its path inside the archive ("\" also
// separates folders), missing folders made, existing files replaced, no password. Entries and
// archives over 4 GiB are read through their zip64 fields. Files and folders made on Unix get
// the mode they were stored with (masked by the umask); folders get their recorded times and
// modes after their files are written. An entry that names the destination itself ("./") is
// nothing to do.
// An archive of many entries is written by a few threads side by side, the largest entries first;
// one whose entries name a path twice is written in order, so that the later entry stays.
#include <cstddef>
#include <filesystem>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {

// True when every entry was written. An entry that fails (its data damaged, or ending before the
// size it declares), or whose name would leave the folder or cannot be read, is left out and makes
// the answer false once the others are written, with `leftOut` (when given) counting them; an
// archive that cannot be opened or read through answers false. An archive whose entries declare
// more bytes than the destination's disk has free, or more files and folders than it has free
// inodes, is refused before anything is written, and a full disk ends the extraction at once (its
// entry's partial file removed); both answer false with `problem` (when given) set to NoSpace. An
// archive with an entry protected by a password is refused before anything is written, with
// `problem` set to Encrypted. A stop request of the worker thread that runs it (the program quits)
// is looked at between blocks: the entry being written is dropped and the answer is false with
// `problem` set to Stopped.
bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  ExtractionProblem* problem = nullptr, std::size_t* leftOut = nullptr);

}  // namespace tandor::archives
