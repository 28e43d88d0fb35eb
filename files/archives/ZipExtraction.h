#pragma once
// Extracts a zip archive into a folder with minizip: every entry to its path inside the archive
// ("\" also separates folders), missing folders made, existing files replaced, no password.
// An archive of many entries is written by a few threads side by side, the largest entries first;
// one whose entries name a path twice is written in order, so that the later entry stays.
#include <filesystem>

#include "files/archives/ExtractedFile.h"

namespace tandor::archives {

// True when every entry was written. An entry that fails (its data damaged, or ending before the
// size it declares), or whose name would leave the folder or cannot be read, is left out and makes
// the answer false once the others are written; an archive that cannot be opened or read through
// answers false. An archive whose entries declare
// more bytes than the destination's disk has free is refused before anything is written, and a
// full disk ends the extraction at once (its entry's partial file removed); both answer false
// with `problem` (when given) set to NoSpace. An archive with an entry protected by a password is
// refused before anything is written, with `problem` set to Encrypted.
bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                  ExtractionProblem* problem = nullptr);

}  // namespace tandor::archives
