#pragma once
// Extracts a zip archive into a folder with minizip: every entry to its path inside the archive
// ("\" also separates folders), missing folders made, existing files replaced, no password.
#include <filesystem>

namespace tandor::archives {

// True when every entry was written. An entry that fails, or whose name would leave the folder
// or cannot be read, is left out and makes the answer false once the others are written; an
// archive that cannot be opened or read through answers false.
bool unzipArchive(const std::filesystem::path& archive, const std::filesystem::path& destination);

}  // namespace tandor::archives
